// The research session: the question, the thread of turns with their live
// progress and cited answers, the composer, and the source panel that stands
// beside the chat or opens as a drawer.

import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { StreamedMarkdown } from '../foundation/streamed-markdown';
import { originStyle, sourceKinds, type BriefSource } from './briefs';
import { openCitation, renderCitedMarkdown } from './cited-markdown';
import { ResearchIcon } from './research-icons';
import { SCOPE_TOTAL, type Research } from './research-state';
import type { ResearchStep, ResearchTurn } from './research-turn';

function OriginBadge({ origin }: { origin: string }) {
  const o = originStyle(origin);
  return (
    <span class="rs-badge" style={{ color: o.color }}>
      <ResearchIcon name={o.icon} size={12} />
      {o.label}
    </span>
  );
}

function Dots() {
  return (
    <span class="rs-dots" aria-hidden="true">
      <i />
      <i />
      <i />
    </span>
  );
}

function Step({ step }: { step: ResearchStep }) {
  if (step.kind === 'thought') {
    return (
      <li class="rs-step">
        <ResearchIcon name="spark" size={13} />
        <span>{step.text}</span>
      </li>
    );
  }
  const o = originStyle(step.origin);
  return (
    <li class="rs-step">
      <span style={{ color: o.color }}>
        <ResearchIcon name={o.icon} size={13} />
      </span>
      <span>{step.label}</span>
    </li>
  );
}

/**
 * The answer with its citation buttons. While it streams, each finished block
 * is drawn once and kept, and only the open last block is drawn again, so a
 * frame costs the new text rather than the whole answer; when it ends, the
 * element holds what one render of the whole text gives.
 */
function Answer({ text, live, onCite }: { text: string; live: boolean; onCite: (n: number) => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const renderer = useRef<StreamedMarkdown | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (!renderer.current || renderer.current.el !== el) renderer.current = new StreamedMarkdown(el, { render: renderCitedMarkdown });
    if (live) renderer.current.update(text);
    else renderer.current.finish(text);
  }, [text, live]);
  const onClick = (e: MouseEvent) => {
    const b = (e.target as Element | null)?.closest?.('button.rs-cite');
    if (b) onCite(Number(b.getAttribute('data-cite')));
  };
  return <div ref={ref} class={`rs-answer rs-md${live ? ' is-streaming' : ''}`} onClick={onClick} />;
}

interface TurnProps {
  turn: ResearchTurn;
  live: boolean;
  onCite: (n: number) => void;
  onFollowUp: (text: string) => void;
}

const AssistantTurn = memo(function AssistantTurn({ turn, live, onCite, onFollowUp }: TurnProps) {
  const tools = turn.tools ?? [];
  const steps = turn.steps ?? [];
  return (
    <div class={`rs-turn rs-turn-ai${live ? ' is-live' : ''}`}>
      <div class="rs-turn-head">
        <span class="rs-mark">
          <ResearchIcon name="beaker" size={13} />
        </span>
        <span class="rs-turn-name">Lyrvan</span>
        {tools.length > 0 && (
          <span class="rs-turn-tools">
            {'searched '}
            {tools.length}
            {' '}
            {tools.length === 1 ? 'source' : 'sources'}
            {tools.slice(0, 6).map((t, i) => (
              <span key={i} class="rs-origin-icon" title={t.label} style={{ color: originStyle(t.origin).color }}>
                <ResearchIcon name={originStyle(t.origin).icon} size={12} />
              </span>
            ))}
          </span>
        )}
      </div>
      {steps.length > 0 && (
        <details class="rs-steps" open={live}>
          <summary>{live ? 'Thinking…' : `Chain of thought · ${steps.length} steps`}</summary>
          <ul>
            {steps.map((s, i) => (
              <Step key={i} step={s} />
            ))}
          </ul>
          {live && <Dots />}
        </details>
      )}
      {turn.text.trim() !== '' ? (
        <Answer text={turn.text} live={live} onCite={onCite} />
      ) : (
        live && (
          <div class="rs-placeholder" aria-hidden="true">
            <i />
            <i />
            <i />
          </div>
        )
      )}
      {(turn.followups ?? []).length > 0 && (
        <div class="rs-followups">
          {turn.followups!.map((f) => (
            <button key={f} type="button" class="rs-followup" onClick={() => onFollowUp(f)}>
              <ResearchIcon name="arrow" size={12} />
              {f}
            </button>
          ))}
        </div>
      )}
    </div>
  );
});

function SourceCard({ s, onOpen }: { s: BriefSource; onOpen: (n: number) => void }) {
  const body = (
    <>
      <span class="rs-src-n">{s.n}</span>
      <span class="rs-src-body">
        <span class="rs-src-title">{s.title}</span>
        <OriginBadge origin={s.origin} />
        <span class="rs-src-meta">{s.meta}</span>
      </span>
    </>
  );
  // A button, never a link whose address the service supplied.
  return s.ref ? (
    <button type="button" class="rs-src is-link" data-source={s.n} onClick={() => onOpen(s.n)}>
      {body}
      <ResearchIcon name="arrow" size={13} />
    </button>
  ) : (
    <div class="rs-src" data-source={s.n}>
      {body}
    </div>
  );
}

export function SourcePanel({ r, drawer }: { r: Research; drawer?: boolean }) {
  const scope = r.scopeOn.value;
  const sources = r.sources.value;
  const open = (n: number) => openCitation(r.sources.peek(), n);
  return (
    <aside class={`rs-sources plx-noscroll${drawer ? ' is-drawer' : ''}`} aria-label="Sources">
      {drawer && (
        <button type="button" class="rs-btn rs-close" title="Close" onClick={r.toggleSources}>
          <ResearchIcon name="close" size={13} />
          {' Close'}
        </button>
      )}
      <div class="rs-sources-head">
        <span>
          {'Scope · '}
          {r.scopeEnabled.value}
          {'/'}
          {SCOPE_TOTAL}
        </span>
        <button type="button" class="rs-linkbtn" onClick={r.toScope}>
          Configure
        </button>
      </div>
      <div class="rs-scope-rows">
        {sourceKinds.map((k) => (
          <button key={k.id} type="button" class={`rs-scope-row${scope[k.id] ? ' is-on' : ''}`} aria-pressed={scope[k.id]} onClick={() => r.toggleScope(k.id)}>
            <span style={{ color: scope[k.id] ? originStyle(k.id).color : 'var(--faint)' }}>
              <ResearchIcon name={k.icon} size={14} />
            </span>
            <span class="rs-scope-label">{k.label}</span>
            <span class={`rs-switch${scope[k.id] ? ' is-on' : ''}`} aria-hidden="true" />
          </button>
        ))}
      </div>
      <div class="rs-sources-head">
        <span>Cited sources</span>
        <span class="rs-count">{sources.length}</span>
      </div>
      {sources.length === 0 ? (
        <p class="rs-hint">Sources Lyrvan cites collect here as the research runs.</p>
      ) : (
        <div class="rs-src-list">
          {sources.map((s) => (
            <SourceCard key={s.n} s={s} onOpen={open} />
          ))}
        </div>
      )}
    </aside>
  );
}

export function SessionView({ r, beside }: { r: Research; beside: boolean }) {
  const thread = r.thread.value;
  const phase = r.phase.value;
  const summarizing = r.summarizing.value;
  const lastIndex = thread.length - 1;
  const onCite = useMemo(() => (n: number) => openCitation(r.sources.peek(), n), [r]);
  const onFollowUp = useMemo(() => (t: string) => void r.send(t), [r]);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    e.preventDefault();
    void r.send();
  };
  return (
    <div class="rs-session">
      <header class="rs-session-head">
        <div class="rs-session-titles">
          <div class="rs-eyebrow">RESEARCH SESSION</div>
          <h1 class="rs-question">{r.question.value}</h1>
        </div>
        {!beside && (
          <button type="button" class={`rs-btn rs-sources-btn${r.sourcesOpen.value ? ' is-on' : ''}`} title="Sources in scope" onClick={r.toggleSources}>
            <ResearchIcon name="link" size={14} />
            {r.sources.value.length}
          </button>
        )}
        <button type="button" class="rs-btn is-primary rs-summarize" disabled={summarizing} onClick={() => void r.summarize()}>
          <ResearchIcon name="beaker" size={14} />
          {summarizing ? 'Summarizing…' : 'Summarize into brief'}
        </button>
      </header>
      <div class="rs-thread plx-noscroll">
        {thread.map((t, i) =>
          t.role === 'user' ? (
            <div key={i} class="rs-turn rs-turn-user">
              <div class="rs-bubble">{t.text}</div>
            </div>
          ) : (
            <AssistantTurn key={i} turn={t} live={i === lastIndex && phase === 'researching'} onCite={onCite} onFollowUp={onFollowUp} />
          ),
        )}
        {phase === 'researching' && (
          <div class="rs-status">
            <Dots />
            {r.deep.value ? 'Deep research — searching every source in scope…' : 'Searching sources in scope…'}
          </div>
        )}
        {phase === 'summarizing' && (
          <div class="rs-status">
            <div class="rs-scan">
              <i />
            </div>
            Consolidating findings into a cited research brief…
          </div>
        )}
      </div>
      <div class="rs-composer">
        <input
          class="rs-composer-input"
          type="text"
          value={r.input.value}
          placeholder="Ask a follow-up, or refine the research…"
          onInput={(e) => r.setInput((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          class={`rs-toggle${r.deep.value ? ' is-on' : ''}`}
          title="Deep research — search broadly before answering"
          aria-pressed={r.deep.value}
          onClick={r.toggleDeep}
        >
          Deep
        </button>
        <button type="button" class="rs-send" title="Send" aria-label="Send" onClick={() => void r.send()}>
          <ResearchIcon name="send" size={15} />
        </button>
      </div>
      {!beside && r.sourcesOpen.value && <SourcePanel r={r} drawer />}
    </div>
  );
}
