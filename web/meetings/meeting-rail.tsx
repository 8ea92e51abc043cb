// The meeting view's utility rail: questions about this one meeting, the
// summary's outline as jump links, and AI diagrams of the meeting. Each panel
// keeps its state only while it is shown; the view mounts one per meeting, so
// an answer that arrives after the view moved to another meeting goes nowhere.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { renderVaultMarkdown } from '../foundation/markdown';
import { hydrateVaultLinks } from '../foundation/vault-links';
import { askMeetings, generateDiagram, type MeetingDiagram, type StoredDiagram } from './client';
import { DiagramCanvas } from './diagram-canvas';
import type { SummaryView } from './meeting-summary';

export const meetingQuickPrompts: ReadonlyArray<{ label: string; prompt: string }> = [
  { label: 'Draft follow-up email', prompt: 'Draft a concise, friendly follow-up email summarizing this meeting and its action items.' },
  { label: 'Summarize decisions', prompt: 'List the concrete decisions made in this meeting, one per line.' },
  { label: 'List action items', prompt: 'List every action item from this meeting with its owner and due date if mentioned.' },
];

export const diagramKinds: ReadonlyArray<{ id: string; label: string; icon: string }> = [
  { id: 'mindmap', label: 'Mindmap', icon: 'layers' },
  { id: 'flow', label: 'Flow', icon: 'activity' },
  { id: 'timeline', label: 'Timeline', icon: 'waveform' },
  { id: 'decision', label: 'Decision', icon: 'target' },
];

/** False once the component is gone, so late answers change nothing. */
function useAlive(): { current: boolean } {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}

export interface MeetingAskRailProps {
  meetingId: string;
  onError: (text: string) => void;
}

export function MeetingAskRail({ meetingId, onError }: MeetingAskRailProps) {
  const [prompt, setPrompt] = useState('');
  const [answer, setAnswer] = useState('');
  const [asking, setAsking] = useState(false);
  const running = useRef(false);
  const alive = useAlive();
  const answerEl = useRef<HTMLDivElement>(null);

  // The answer's links and images are wired after each rendering; the
  // previous wiring is undone before the block is filled again, and at close.
  const html = answer ? renderVaultMarkdown(answer) : '';
  useLayoutEffect(() => {
    const el = answerEl.current;
    if (!el) return;
    el.innerHTML = html;
    return hydrateVaultLinks(el);
  }, [html]);

  const ask = async (chipPrompt?: string) => {
    const question = (chipPrompt ?? prompt).trim();
    if (!question || running.current) return;
    running.current = true;
    setPrompt(question);
    setAsking(true);
    setAnswer('');
    try {
      const reply = await askMeetings({ prompt: question, meeting_id: meetingId });
      if (!alive.current) return;
      const text = typeof reply.answer === 'string' ? reply.answer : '';
      setAnswer(text || '_No answer returned._');
    } catch {
      if (alive.current) onError('Ask is unavailable right now');
    } finally {
      running.current = false;
      if (alive.current) setAsking(false);
    }
  };

  return (
    <div class="mv-ask">
      <div class="mv-quick">
        {meetingQuickPrompts.map((q) => (
          <button key={q.label} type="button" class="w3-chip mv-chip--sm" disabled={asking} onClick={() => void ask(q.prompt)}>
            {q.label}
          </button>
        ))}
      </div>
      <textarea
        class="w3-input mv-ask-input"
        placeholder="Ask about this meeting…"
        aria-label="Ask about this meeting"
        rows={3}
        value={prompt}
        disabled={asking}
        onInput={(e) => setPrompt((e.currentTarget as HTMLTextAreaElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && e.metaKey) {
            e.preventDefault();
            void ask();
          }
        }}
      />
      <button type="button" class="w3-btn w3-btn--primary mv-wide" disabled={asking || !prompt.trim()} onClick={() => void ask()}>
        {asking ? (
          <>
            <span class="w3-spin" /> Thinking…
          </>
        ) : (
          <>
            <Icon name="send" size={14} /> Ask
          </>
        )}
      </button>
      {answer && <div class="mv-ask-answer w3md" ref={answerEl} />}
    </div>
  );
}

export interface OutlineRailProps {
  summary: SummaryView | null;
  onJump: (text: string) => void;
}

export function OutlineRail({ summary, onJump }: OutlineRailProps) {
  if (!summary || summary.outline.length === 0) {
    return (
      <div class="mv-railempty">
        <Icon name="list" size={24} />
        <p>Generate a summary to get a clickable outline.</p>
      </div>
    );
  }
  return (
    <ol class="mv-outline mv-outline--rail">
      {summary.outline.map((e, i) => (
        <li key={i}>
          <button type="button" class="mv-outline-item" onClick={() => onJump(e.ref || e.t)}>
            <span class="mv-outline-n">{i + 1}</span>
            <span class="mv-outline-t">{e.t}</span>
          </button>
        </li>
      ))}
    </ol>
  );
}

export interface DiagramRailProps {
  meetingId: string;
  stored: readonly StoredDiagram[];
  onError: (text: string) => void;
}

type Docs = Record<string, MeetingDiagram>;

const hasNodes = (doc: unknown): doc is MeetingDiagram => !!doc && typeof doc === 'object' && Array.isArray((doc as MeetingDiagram).nodes);

function storedDocs(stored: readonly StoredDiagram[]): Docs {
  const docs: Docs = {};
  for (const entry of stored) if (typeof entry.kind === 'string' && hasNodes(entry.doc)) docs[entry.kind] = entry.doc;
  return docs;
}

export function DiagramRail({ meetingId, stored, onError }: DiagramRailProps) {
  const [kind, setKind] = useState('mindmap');
  // Docs made here stand over the stored ones of the same kind.
  const [made, setMade] = useState<Docs>({});
  const [generating, setGenerating] = useState(false);
  const [enlarged, setEnlarged] = useState(false);
  const running = useRef(false);
  const alive = useAlive();

  const docs: Docs = { ...storedDocs(stored), ...made };
  const generated = new Set([...stored.map((d) => d.kind), ...Object.keys(made)]);
  const doc = Object.prototype.hasOwnProperty.call(docs, kind) ? docs[kind] : undefined;
  const meta = diagramKinds.find((k) => k.id === kind) ?? diagramKinds[0];

  useEffect(() => {
    if (!enlarged) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setEnlarged(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enlarged]);

  const generate = async () => {
    if (running.current) return;
    running.current = true;
    const asked = kind;
    setGenerating(true);
    try {
      const answer = await generateDiagram(meetingId, { kind: asked });
      if (!alive.current) return;
      // An answer without nodes is no diagram: the doc shown stays.
      if (!hasNodes(answer)) throw new Error('diagram answer without nodes');
      setMade((m) => ({ ...m, [asked]: answer }));
    } catch {
      if (alive.current) onError("Couldn't generate the diagram just now");
    } finally {
      running.current = false;
      if (alive.current) setGenerating(false);
    }
  };

  const title = doc && typeof doc.title === 'string' ? doc.title : '';
  return (
    <div class="mv-diagram">
      <div class="mv-kinds" role="group" aria-label="Diagram kind">
        {diagramKinds.map((k) => (
          <button key={k.id} type="button" class={`mv-kind${k.id === kind ? ' is-on' : ''}`} aria-pressed={k.id === kind} onClick={() => setKind(k.id)}>
            <Icon name={k.icon} size={14} /> {k.label}
            {generated.has(k.id) && <span class="mv-kind-dot" title="Generated" />}
          </button>
        ))}
      </div>
      <div class="mv-canvas">
        {generating ? (
          <div class="mv-loading">
            <span class="w3-spin" /> Drawing with your selected model…
          </div>
        ) : doc ? (
          <DiagramCanvas diagram={doc} width={360} height={280} />
        ) : (
          <div class="mv-railempty">
            <Icon name="layers" size={26} />
            <p>Map this meeting as a {meta.label.toLowerCase()}.</p>
          </div>
        )}
      </div>
      <button type="button" class="w3-btn w3-btn--primary mv-wide" disabled={generating} onClick={() => void generate()}>
        <Icon name="sparkles" size={14} /> {doc ? 'Regenerate' : 'Generate'}
      </button>
      {doc && (
        <button type="button" class="w3-btn mv-wide" onClick={() => setEnlarged(true)}>
          <Icon name="scan" size={14} /> Open bigger
        </button>
      )}
      {enlarged && doc && (
        <div
          class="mv-scrim"
          onClick={(e) => {
            if (e.target === e.currentTarget) setEnlarged(false);
          }}
        >
          <div class="mv-dialog" role="dialog" aria-modal="true" aria-label={title || 'Diagram'}>
            <div class="mv-dialog-head">
              <span class="mv-dialog-title">{title || meta.label}</span>
              <button type="button" class="w3-iconbtn" aria-label="Close" onClick={() => setEnlarged(false)}>
                <Icon name="x" size={16} />
              </button>
            </div>
            <div class="mv-dialog-body">
              <DiagramCanvas diagram={doc} width={980} height={620} />
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
