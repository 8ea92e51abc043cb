// The Transcript tab of the meeting view: each speaker's share of the talk,
// the insight chips that mark lines, the search that filters and marks them,
// and the lines themselves, drawn only near the scrolled-to place. The view
// holds the state (chips, search, jump mark), so it outlasts tab switches.

import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { ClearButton } from '../foundation/clear-button';
import { Icon } from '../foundation/icons';
import type { ParsedSegment, TalkShare, TranscriptInsights } from './insights';
import { indexIn, markSpans, sideOf, type InsightKey } from './transcript-search';
import { useVirtualList } from './virtual-list';

export const insightChips: ReadonlyArray<{ key: InsightKey; label: string; tone: string }> = [
  { key: 'actionItems', label: 'Action items', tone: 'ok' },
  { key: 'questions', label: 'Questions', tone: 'info' },
  { key: 'decisions', label: 'Decisions', tone: 'accent' },
  { key: 'dates', label: 'Dates', tone: 'warn' },
  { key: 'metrics', label: 'Metrics', tone: 'danger' },
];

export const speakerColours = ['var(--accent)', 'var(--info)', 'var(--ok)', 'var(--warn)', 'var(--danger)'];

/** How long the jump mark stays on its line. */
export const JUMP_MARK_MS = 1800;

/** TEXT with every occurrence of SEARCH (as typed, any case) in a mark; the rest stays plain text. */
export function highlightMatches(text: string, search: string): ComponentChildren {
  const spans = markSpans(text, search);
  if (!spans.length) return text;
  const out: ComponentChildren[] = [];
  let at = 0;
  for (const [start, end] of spans) {
    if (start > at) out.push(text.slice(at, start));
    out.push(<mark class="mv-mark">{text.slice(start, end)}</mark>);
    at = end;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

/** The lines the active chips point at: a flag per line, and the first. */
export interface LineHits {
  flags: Uint8Array;
  first: number;
}

export interface TranscriptPaneProps {
  segments: readonly ParsedSegment[];
  talk: readonly TalkShare[];
  insights: TranscriptInsights;
  activeChips: ReadonlySet<string>;
  onToggleChip: (key: InsightKey) => void;
  search: string;
  onSearch: (text: string) => void;
  /** Indexes of the lines the search leaves visible, ascending. */
  visible: readonly number[];
  hits: LineHits;
  jumpIndex: number | null;
  /** Changes with every jump, so a second jump to the same line scrolls again. */
  jumpSeq: number;
  onJumpEnd: () => void;
  /** Filled with the drawn element of each line, by line index. */
  lineElements: Map<number, HTMLElement>;
}

const LINE_ESTIMATE = 34;

export function TranscriptPane(props: TranscriptPaneProps) {
  const { segments, talk, insights, activeChips, search, visible, hits, jumpIndex, jumpSeq, lineElements } = props;
  const colours = useMemo(() => new Map(talk.map((s, i) => [s.speaker, speakerColours[i % speakerColours.length]])), [talk]);
  const field = useRef<HTMLInputElement>(null);

  const getItemKey = useCallback((k: number) => visible[k], [visible]);
  const estimateSize = useCallback(() => LINE_ESTIMATE, []);
  const list = useVirtualList({ count: visible.length, estimateSize, getItemKey });
  const scrollToLine = useRef<(line: number) => void>(() => {});
  scrollToLine.current = (line: number) => {
    const k = indexIn(visible, line);
    if (k >= 0) list.scrollToIndex(k, true);
  };

  useLayoutEffect(() => {
    lineElements.clear();
    const rows = list.scrollRef.current?.querySelectorAll<HTMLElement>('.mv-seg');
    rows?.forEach((el) => lineElements.set(Number(el.dataset.line), el));
  });
  useEffect(() => () => lineElements.clear(), [lineElements]);

  // The first hit comes into view when the hits change and when the tab
  // opens. Both scrolls start as the lines are drawn, not a frame later.
  useLayoutEffect(() => {
    if (hits.first >= 0) scrollToLine.current(hits.first);
  }, [hits]);

  // A jump scrolls to its line and takes the mark away a little later;
  // leaving the tab first cancels that, and coming back starts it again.
  const onJumpEnd = useRef(props.onJumpEnd);
  onJumpEnd.current = props.onJumpEnd;
  useLayoutEffect(() => {
    if (jumpIndex === null) return;
    scrollToLine.current(jumpIndex);
    const timer = setTimeout(() => onJumpEnd.current(), JUMP_MARK_MS);
    return () => clearTimeout(timer);
  }, [jumpIndex, jumpSeq]);

  if (!segments.length) {
    return (
      <div class="mv-empty">
        <Icon name="waveform" size={30} />
        <h3>No transcript</h3>
        <p>This meeting has no transcribed lines yet.</p>
      </div>
    );
  }

  const marking = search !== '';
  return (
    <div class="mv-transcript">
      {talk.length > 0 && (
        <div class="mv-talk">
          <div class="mv-talkbar" role="img" aria-label="Talk time by speaker">
            {talk.map((s) => (
              <span
                key={s.speaker}
                class="mv-talkpiece"
                style={{ width: `${Math.max(2, s.pct)}%`, background: colours.get(s.speaker) }}
                title={`${s.speaker} · ${s.pct}%`}
              />
            ))}
          </div>
          <div class="mv-talklegend">
            {talk.map((s) => (
              <span key={s.speaker} class="mv-talkkey">
                <span class="mv-dot" style={{ background: colours.get(s.speaker) }} />
                {s.speaker} <b>{s.pct}%</b>
              </span>
            ))}
          </div>
        </div>
      )}
      <div class="mv-ttools">
        <div class="mv-smartchips">
          {insightChips.map((c) => {
            const n = insights[c.key].length;
            const on = activeChips.has(c.key);
            return (
              <button
                key={c.key}
                type="button"
                class={`mv-smartchip mv-smartchip--${c.tone}${on ? ' is-on' : ''}`}
                aria-pressed={on}
                disabled={n === 0}
                onClick={() => props.onToggleChip(c.key)}
              >
                {c.label} {n}
              </button>
            );
          })}
        </div>
        <div class="w3-search mv-tsearch">
          <Icon name="search" size={14} glow={false} />
          <input
            ref={field}
            class="w3-input"
            type="search"
            placeholder="Search transcript…"
            aria-label="Search transcript"
            value={search}
            onInput={(e) => props.onSearch((e.currentTarget as HTMLInputElement).value)}
          />
          <ClearButton text={search} label="Clear" onClear={() => props.onSearch('')} field={field} />
        </div>
      </div>
      <div class="mv-lines" ref={list.scrollRef}>
        <div class="mv-lines-inner" style={{ height: `${list.totalSize}px` }}>
          <div class="mv-lines-window" style={{ transform: `translateY(${list.offset}px)` }}>
            {list.items.map((item) => {
              const i = visible[item.index];
              const seg = segments[i];
              const cls = `mv-seg mv-seg--${sideOf(seg.speaker)}${hits.flags[i] ? ' is-hit' : ''}${jumpIndex === i ? ' is-jump' : ''}`;
              return (
                <div key={i} class={cls} data-index={item.index} data-line={i} ref={list.measure}>
                  <div class="mv-seg-who">
                    <span class="mv-dot" style={{ background: colours.get(seg.speaker) ?? speakerColours[0] }} />
                    {seg.speaker}
                  </div>
                  <div class="mv-seg-text">{marking ? highlightMatches(seg.text, search) : seg.text}</div>
                </div>
              );
            })}
          </div>
        </div>
      </div>
    </div>
  );
}
