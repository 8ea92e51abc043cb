// The Research surface's state and actions, made afresh for each mount of the
// surface: nothing of a session outlives it unless it was consolidated into a
// brief. The views only read these values and call these actions.

import { batch, computed, signal } from '@preact/signals';
import { pushContext } from '../foundation/context-trail';
import { newestOnly } from '../foundation/newest-only';
import { currentUser } from '../foundation/orgs';
import { perFrame } from '../foundation/per-frame';
import { navigate, pathOf, queryOf } from '../foundation/routing';
import { isSafeSegment } from '../foundation/safe-paths';
import { toast } from '../foundation/toast';
import { projectScope } from '../foundation/work-scope';
import {
  briefsForProject,
  defaultSourceScope,
  loadBriefs,
  readBriefMarkdown,
  renderBriefMarkdown,
  researchBriefs,
  sourceKinds,
  type BriefSource,
  type ResearchBrief,
  type SourceKindId,
  type SourceScope,
} from './briefs';
import { briefFileName, downloadBrief } from './cited-markdown';
import { consolidateBrief } from './consolidate';
import { runResearchTurn, type ResearchTurn } from './research-turn';

export type ResearchView = 'library' | 'launcher' | 'session' | 'scope' | 'brief';
export type ResearchPhase = 'idle' | 'researching' | 'ready' | 'summarizing';
export type BriefFormat = 'rendered' | 'markdown';

export const SCOPE_TOTAL = 8;
/** The rail's width; the source panel stands beside the chat while the window leaves 720 pixels for it. */
export const RAIL_WIDTH = 214;
const PRESENCE_WIDTH = 344;
const WIDE_MIN = 720;

export const TURN_FAILED = 'I couldn\u2019t complete that research just now \u2014 try again, or narrow the scope.';
export const BRIEF_SAVED = 'Research brief saved \u00b7 stored in your vault';
export const SUMMARIZE_FAILED = 'Couldn\u2019t summarize the brief';
export const ASK_FIRST = 'Ask a research question first';
export const TO_BUILDER = 'Opening the document builder with this brief';
export const EXPORTED = 'Exported brief.md \u00b7 downloaded';
export const EXPORT_FAILED = 'Couldn\u2019t export the brief';

export const suggestedQuestions = [
  'What is the 2026 latency and competitive landscape for streaming voice AI?',
  'Benchmark our current approach against the alternatives, with sources',
  'What did we commit to recently, per the vault?',
  'Summarize the open risks across my projects with citations',
] as const;

/** The document builder's entry for a brief. */
export function builderRoute(id: string): string {
  return '/documents?new=1&stage=2&brief=' + encodeURIComponent(id);
}

/** The window width at which the source panel stands beside the chat. */
export function isWide(windowWidth: number): boolean {
  return windowWidth - PRESENCE_WIDTH - RAIL_WIDTH >= WIDE_MIN;
}

/** The brief's markdown as shown and exported: the text read for it, else its own, else one made from it. */
export function briefText(brief: ResearchBrief, read: string): string {
  return read || brief.markdown || renderBriefMarkdown(brief);
}

const asText = (v: unknown): string | null => (typeof v === 'string' ? v : null);

function innerWidth(): number {
  return typeof window !== 'undefined' && Number.isFinite(window.innerWidth) ? window.innerWidth : 1440;
}

export function createResearch() {
  const view = signal<ResearchView>('library');
  const input = signal('');
  const deep = signal(false);
  const scopeOn = signal<SourceScope>(defaultSourceScope());
  const question = signal('');
  const thread = signal<ResearchTurn[]>([]);
  const phase = signal<ResearchPhase>('idle');
  const sources = signal<BriefSource[]>([]);
  const summarizing = signal(false);
  const sourcesOpen = signal(false);
  const openBriefId = signal('');
  const briefFmt = signal<BriefFormat>('rendered');
  const briefMdText = signal('');
  const windowWidth = signal(innerWidth());

  // Values that never redraw the view.
  let chatId = '';
  let busy = false;
  let newHandled = false;
  // A new session leaves a turn of the old one running; its answer then goes nowhere.
  let session = 0;
  const markdownReads = newestOnly();

  const listed = computed(() => briefsForProject(researchBriefs.value, projectScope.value));
  const scopeEnabled = computed(() => sourceKinds.filter((k) => scopeOn.value[k.id]).length);
  const wide = computed(() => isWide(windowWidth.value));
  const shownBrief = computed(() => listed.value.find((b) => b.id === openBriefId.value) ?? null);

  /** The thread with its last assistant turn replaced by CHANGE of it. */
  function updateLast(change: (turn: ResearchTurn) => ResearchTurn): void {
    const list = thread.peek();
    for (let i = list.length - 1; i >= 0; i--) {
      if (list[i].role !== 'assistant') continue;
      const next = list.slice();
      next[i] = change(list[i]);
      thread.value = next;
      return;
    }
  }

  // Streamed text is gathered here and drawn at most once a frame.
  let pendingText = '';
  const drawText = perFrame(() => {
    const piece = pendingText;
    pendingText = '';
    if (piece) updateLast((t) => ({ ...t, text: t.text + piece }));
  });

  async function runTurn(text: string, priorSources: BriefSource[], priorThread: ResearchTurn[]): Promise<void> {
    const mine = session;
    const live = () => mine === session;
    try {
      const result = await runResearchTurn(text, scopeOn.peek(), deep.peek(), priorSources, chatId || null, priorThread, {
        onChatId: (id) => {
          if (live() && id) chatId = id;
        },
        onThought: (thought) => {
          const t = thought.trim();
          if (live() && t) updateLast((turn) => ({ ...turn, steps: [...(turn.steps ?? []), { kind: 'thought', text: t }] }));
        },
        onTool: (origin, label) => {
          if (!live()) return;
          updateLast((turn) => ({
            ...turn,
            tools: [...(turn.tools ?? []), { origin, label }],
            steps: [...(turn.steps ?? []), { kind: 'tool', origin, label }],
          }));
        },
        onSources: (list) => {
          if (live()) sources.value = list.slice();
        },
        onDelta: (piece) => {
          if (!live()) return;
          pendingText += piece;
          drawText.schedule();
        },
      });
      if (!live()) return;
      drawText.cancel();
      pendingText = '';
      batch(() => {
        updateLast((turn) => ({ ...turn, segments: result.segments, followups: result.followups, text: result.answerText }));
        sources.value = result.sources.slice();
      });
      for (const s of result.sources) if (s.ref) pushContext(s.ref, 'Lyrvan', s.title);
    } catch {
      if (!live()) return;
      drawText.cancel();
      pendingText = '';
      updateLast((turn) => ({ ...turn, text: TURN_FAILED, segments: [TURN_FAILED] }));
    } finally {
      if (live()) phase.value = 'ready';
    }
  }

  function textOf(arg: unknown): string {
    return (asText(arg) ?? input.peek()).trim();
  }

  function newResearch(): void {
    session++;
    drawText.cancel();
    pendingText = '';
    chatId = '';
    batch(() => {
      view.value = 'launcher';
      input.value = '';
      thread.value = [];
      sources.value = [];
      phase.value = 'idle';
      question.value = '';
    });
  }

  async function start(arg?: unknown): Promise<void> {
    const text = textOf(arg);
    if (!text || busy) return;
    busy = true;
    session++;
    chatId = '';
    batch(() => {
      question.value = text;
      input.value = '';
      view.value = 'session';
      thread.value = [
        { role: 'user', text },
        { role: 'assistant', text: '', tools: [], segments: [] },
      ];
      phase.value = 'researching';
      sources.value = [];
    });
    try {
      await runTurn(text, [], []);
    } finally {
      busy = false;
    }
  }

  async function send(arg?: unknown): Promise<void> {
    const text = textOf(arg);
    if (!text || busy) return;
    if (view.peek() !== 'session') return start(text);
    busy = true;
    const before = thread.peek();
    batch(() => {
      input.value = '';
      thread.value = [...before, { role: 'user', text }, { role: 'assistant', text: '', tools: [], segments: [] }];
      phase.value = 'researching';
    });
    try {
      await runTurn(text, sources.peek(), before);
    } finally {
      busy = false;
    }
  }

  async function summarize(): Promise<void> {
    if (thread.peek().length === 0) {
      toast(ASK_FIRST);
      return;
    }
    if (summarizing.peek()) return;
    // The thread of this moment, with the text streamed so far.
    drawText.flush();
    batch(() => {
      summarizing.value = true;
      phase.value = 'summarizing';
    });
    try {
      const brief = await consolidateBrief(
        question.peek(),
        thread.peek(),
        sources.peek(),
        scopeOn.peek(),
        projectScope.peek() || null,
        currentUser.peek().name || 'You',
      );
      toast(BRIEF_SAVED);
      await openBriefOf(brief.id);
    } catch {
      toast(SUMMARIZE_FAILED);
    } finally {
      batch(() => {
        summarizing.value = false;
        phase.value = 'ready';
      });
    }
  }

  async function openBriefOf(id: string): Promise<void> {
    let brief = researchBriefs.peek().find((b) => b.id === id);
    if (!brief) {
      await loadBriefs();
      brief = researchBriefs.peek().find((b) => b.id === id);
    }
    if (!brief) {
      markdownReads.invalidate();
      view.value = 'library';
      return;
    }
    batch(() => {
      openBriefId.value = id;
      briefFmt.value = 'rendered';
      briefMdText.value = '';
      view.value = 'brief';
    });
    const shown = brief;
    if (isSafeSegment(id)) pushContext(`documents/registry/briefs/${id}.md`, 'you', shown.title);
    // Only the brief still open takes its text: an earlier brief's answer arriving late is dropped.
    const read = await markdownReads.run(() => readBriefMarkdown(shown)).catch(() => ({ current: false as const }));
    if (read.current && openBriefId.peek() === id) briefMdText.value = read.value;
  }

  function toBuilder(id: string): void {
    navigate(builderRoute(id));
    toast(TO_BUILDER);
  }

  function exportBrief(): void {
    const brief = researchBriefs.peek().find((b) => b.id === openBriefId.peek());
    if (!brief) return;
    const ok = downloadBrief(briefFileName(brief.title), briefText(brief, briefMdText.peek()));
    toast(ok ? EXPORTED : EXPORT_FAILED);
  }

  /** Follows the address: a brief opens, "new=1" shows the launcher once per arrival. */
  function followRoute(route: string): void {
    if (pathOf(route) !== '/research') return;
    const q = queryOf(route);
    const brief = q.get('brief');
    if (brief) {
      void openBriefOf(brief);
      return;
    }
    if (q.get('new') === '1') {
      if (newHandled) return;
      newHandled = true;
      batch(() => {
        view.value = 'launcher';
        input.value = '';
      });
    } else {
      newHandled = false;
    }
  }

  function toggleScope(id: SourceKindId): void {
    scopeOn.value = { ...scopeOn.peek(), [id]: !scopeOn.peek()[id] };
  }

  /** The rail's Active session item. */
  function toSession(): void {
    view.value = thread.peek().length ? 'session' : 'launcher';
  }

  function dispose(): void {
    session++;
    drawText.cancel();
    markdownReads.invalidate();
  }

  return {
    view,
    input,
    deep,
    scopeOn,
    question,
    thread,
    phase,
    sources,
    summarizing,
    sourcesOpen,
    openBriefId,
    briefFmt,
    briefMdText,
    windowWidth,
    listed,
    scopeEnabled,
    wide,
    shownBrief,
    newResearch,
    start,
    send,
    summarize,
    openBrief: openBriefOf,
    attachToDoc: toBuilder,
    useInDoc: toBuilder,
    exportBrief,
    toggleScope,
    toggleDeep: () => void (deep.value = !deep.peek()),
    toggleSources: () => void (sourcesOpen.value = !sourcesOpen.peek()),
    toScope: () => void (view.value = 'scope'),
    toLibrary: () => void (view.value = 'library'),
    toSession,
    setBriefFmt: (fmt: BriefFormat) => void (briefFmt.value = fmt),
    setInput: (text: string) => void (input.value = text),
    followRoute,
    dispose,
    /** The session's chat id (for the tests of this module). */
    get chatId() {
      return chatId;
    },
  };
}

export type Research = ReturnType<typeof createResearch>;
