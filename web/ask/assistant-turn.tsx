// One assistant answer as it streams and after it ends: its tool steps, the
// grounding badge, the answer as markdown, the cited sources with a preview of
// each passage, a footer (model, copy, print) and follow-up prompts. Also the
// surface's empty state with its example prompts.
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ToolStep } from './ask-stream';
import { printTarget } from '../foundation/print-target';
import { StreamedMarkdown } from '../foundation/streamed-markdown';
import { clipExcerpt, sourceTitle, type AskCitation } from './citations';
import { stepCountText, stepDetailText, toolStepsLabel } from './turn-text';
import type { AskTurn } from './turns';

export { followUpsFor } from './turn-text';

export const COPIED_MS = 1400;

export function ToolSteps({ steps }: { steps: readonly ToolStep[] }) {
  const [open, setOpen] = useState(false);
  const running = steps.some((s) => s.running);
  return (
    <div class={`ask-tools${open ? ' is-open' : ''}`}>
      <button type="button" class="ask-tools-head" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span class={`ask-tools-dot${running ? ' is-running' : ''}`} aria-hidden="true" />
        <span class="ask-tools-label">{toolStepsLabel(steps)}</span>
        <span class="ask-tools-caret" aria-hidden="true">▸</span>
      </button>
      {open && (
        <ol class="ask-tools-list">
          {steps.map((s) => {
            const args = s.detail !== undefined ? stepDetailText(s.detail) : '';
            return (
              <li key={s.id} class={`ask-step${s.running ? ' is-running' : ''}`}>
                <span class="ask-step-mark" aria-hidden="true">{s.running ? '◌' : '✓'}</span>
                <span class="ask-step-text">
                  {s.summary || s.tool}
                  {stepCountText(s)}
                </span>
                {args && <code class="ask-step-args">{args}</code>}
              </li>
            );
          })}
        </ol>
      )}
    </div>
  );
}

function CitationChip({ c, n, onOpen }: { c: AskCitation; n: number; onOpen: (c: AskCitation) => void }) {
  const title = sourceTitle(c.path);
  const excerpt = clipExcerpt(c.excerpt);
  return (
    <span class="ask-cite-wrap">
      <button type="button" class="ask-cite" onClick={() => onOpen(c)}>
        <span class="ask-cite-n">{n}</span>
        <span class="ask-cite-title">{title}</span>
      </button>
      <span class="ask-cite-preview" role="tooltip">
        <span class="ask-cite-preview-title">{title}</span>
        <span class="ask-cite-preview-path">
          {c.path}
          {c.page !== undefined ? ` · p.${c.page}` : ''}
        </span>
        {excerpt && <span class="ask-cite-preview-excerpt">{excerpt}</span>}
        <span class="ask-cite-preview-open">Open passage →</span>
      </span>
    </span>
  );
}

export interface AssistantTurnProps {
  turn: AskTurn;
  onCite: (c: AskCitation) => void;
  onFollowUp: (prompt: string) => void;
}

/**
 * The answer's markdown, or the skeleton until its first words (or steps)
 * come. While it streams this alone reads the text drawn so far, so each
 * drawing re-renders nothing around it; the renderer redraws only the open
 * last block, and when the answer ends the element holds one render of the
 * whole text.
 */
function AnswerBody({ turn, hasSteps }: { turn: AskTurn; hasSteps: boolean }) {
  const answer = useRef<HTMLDivElement>(null);
  const renderer = useRef<StreamedMarkdown | null>(null);
  const streaming = !!turn.streaming;
  const text = streaming && turn.drawn ? turn.drawn.value : turn.text;
  const skeleton = streaming && !hasSteps && text.trim() === '';

  useLayoutEffect(() => {
    const el = answer.current;
    if (!el) return;
    if (!renderer.current || renderer.current.el !== el) renderer.current = new StreamedMarkdown(el, { chunkClass: 'ask-chunk' });
    if (streaming) renderer.current.update(text);
    else renderer.current.finish(text);
  }, [text, streaming, skeleton]);

  return skeleton ? (
    <div class="ask-skeleton" aria-hidden="true">
      <span />
      <span />
      <span />
    </div>
  ) : (
    <div class="ask-answer" ref={answer} />
  );
}

export const AssistantTurn = memo(function AssistantTurn({ turn, onCite, onFollowUp }: AssistantTurnProps) {
  const [copied, setCopied] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);

  const steps = turn.tools ?? [];
  const cites = turn.citations ?? [];

  useEffect(
    () => () => {
      alive.current = false;
      if (copyTimer.current !== null) clearTimeout(copyTimer.current);
    },
    [],
  );

  const copy = () => {
    let pending: Promise<void>;
    try {
      pending = navigator.clipboard.writeText(turn.text);
    } catch {
      return;
    }
    pending.then(
      () => {
        if (!alive.current) return;
        setCopied(true);
        if (copyTimer.current !== null) clearTimeout(copyTimer.current);
        copyTimer.current = setTimeout(() => {
          copyTimer.current = null;
          if (alive.current) setCopied(false);
        }, COPIED_MS);
      },
      () => {},
    );
  };

  const finished = !turn.streaming && turn.text.trim() !== '';
  return (
    <div class="ask-turn ask-turn-assistant" ref={root} data-turn={turn.id}>
      {steps.length > 0 && <ToolSteps steps={steps} />}
      {cites.length >= 3 && <div class="ask-grounded">Grounded in {cites.length} vault sources</div>}
      <AnswerBody turn={turn} hasSteps={steps.length > 0} />
      {finished && cites.length === 0 && (
        <div class="ask-unsourced" title="This answer was not grounded in your vault">
          {turn.toolsCapable === false ? 'Unverified — chat-only model, not grounded in your vault' : 'Unverified — no vault sources cited'}
        </div>
      )}
      {cites.length > 0 && (
        <div class="ask-sources">
          <div class="ask-sources-head">Sources</div>
          <div class="ask-cites">
            {cites.map((c, i) => (
              <CitationChip key={`${i}:${c.path}`} c={c} n={i + 1} onOpen={onCite} />
            ))}
          </div>
        </div>
      )}
      {finished && (
        <div class="ask-foot">
          {turn.llmLabel && (
            <span class="ask-model-tag" title="Model that produced this answer">
              {turn.llmLabel}
            </span>
          )}
          <button type="button" class="ask-foot-btn" onClick={copy}>
            {copied ? 'Copied' : 'Copy'}
          </button>
          <button type="button" class="ask-foot-btn" onClick={() => printTarget(root.current)}>
            Print / PDF
          </button>
        </div>
      )}
      {turn.followups && turn.followups.length > 0 && (
        <div class="ask-followups">
          {turn.followups.map((f) => (
            <button key={f} type="button" class="ask-followup" onClick={() => onFollowUp(f)}>
              {f}
            </button>
          ))}
        </div>
      )}
    </div>
  );
});

export const EXAMPLE_PROMPTS = [
  'Summarise the decisions we made this week',
  'What are the open risks across my projects?',
  'Find where we documented the release process',
] as const;

export function AskEmptyState({ onDevice, onExample }: { onDevice: boolean; onExample: (prompt: string) => void }) {
  return (
    <div class="ask-empty">
      <div class="ask-empty-glyph" aria-hidden="true">
        ✦
      </div>
      <h2 class="ask-empty-title">Ask your Lyrvan</h2>
      <p class="ask-empty-line">
        {onDevice
          ? 'Answering privately, on-device. Ask about anything in your vault.'
          : 'I search, read and cite across your vault to answer — then open the exact passage.'}
      </p>
      <div class="ask-examples">
        {EXAMPLE_PROMPTS.map((p) => (
          <button key={p} type="button" class="ask-example" onClick={() => onExample(p)}>
            {p}
          </button>
        ))}
      </div>
    </div>
  );
}
