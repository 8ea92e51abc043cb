// One research turn: the question, with the conversation so far, the sources
// found so far and the source scope, goes to the assistant's chat stream as a
// research request; the streamed events come back as live progress and a
// growing list of numbered sources. The numbers given here are the citation
// numbers of the answer and, later, of the brief.

import { selectedLlmId } from '../foundation/assistant-prefs';
import { streamChat, type ChatRequest, type Citation } from '../foundation/chat-stream';
import { personScope } from '../foundation/work-scope';
import {
  cutAtCitations,
  hasCitationMark,
  hasSegments,
  originStyle,
  segmentsToText,
  sourceKinds,
  type BriefSegment,
  type BriefSource,
  type SourceScope,
} from './briefs';

export type ResearchStep = { kind: 'thought'; text: string } | { kind: 'tool'; origin: string; label: string };

export interface ResearchTool {
  origin: string;
  label: string;
}

/** An entry of a session's thread; the assistant's fields stay absent on user turns. */
export interface ResearchTurn {
  role: 'user' | 'assistant';
  text: string;
  tools?: ResearchTool[];
  segments?: BriefSegment[];
  steps?: ResearchStep[];
  followups?: string[];
}

export interface TurnResult {
  segments: BriefSegment[];
  /** The whole numbered list after the turn, earlier sources first. */
  sources: BriefSource[];
  followups: string[];
  answerText: string;
}

export interface TurnHandlers {
  onChatId?: (chatId: string) => void;
  onThought?: (text: string) => void;
  onTool?: (origin: string, label: string) => void;
  /** A copy of the whole source list, after every citations event. */
  onSources?: (sources: BriefSource[]) => void;
  onDelta?: (piece: string) => void;
}

export const PREAMBLE_TURNS = 8;
export const PREAMBLE_SOURCES = 40;
export const USER_CLIP = 600;
export const ASSISTANT_CLIP = 1400;

export const CONVERSATION_HEAD =
  'CONVERSATION SO FAR — this is a CONTINUING research session. Never treat my next message as a brand-new session, ' +
  "never say there's no prior context, and never ask me to restate anything:";
export const SOURCES_HEAD =
  'SOURCES ALREADY GATHERED — these ARE "the sources you found" so far; reuse these exact citation numbers and ' +
  'compare/build on them directly:';
export const NEW_REQUEST = 'MY NEW REQUEST:';
export const CLOSING_INSTRUCTION =
  'Keep researching — search, read, and cross-check across the sources in scope — giving yourself the next step until ' +
  'you can FULLY resolve the request. Then ALWAYS finish with a clear, well-structured summary of what the sources say ' +
  '(headings and bullet lists where useful), with inline [n] citations mapped to the sources. Never stop at an ' +
  "intermediate step, and never say there's no prior context or ask me to restate — the full conversation and the " +
  'sources found are given above.';
export const FOLLOWUPS = ['Go deeper on the strongest finding', 'What are the open risks or gaps?', 'Compare the sources you found'];

/**
 * The text trimmed and, when longer than `limit` UTF-16 units, its first
 * `limit` units without trailing white space and "…". A cut that would leave
 * half of a surrogate pair drops that half.
 */
export function clipText(text: string, limit: number): string {
  const t = (text ?? '').trim();
  if (t.length <= limit) return t;
  let cut = t.slice(0, limit);
  if (/[\uD800-\uDBFF]$/.test(cut)) cut = cut.slice(0, -1);
  return cut.trimEnd() + '…';
}

const isBlank = (s: string | undefined) => !s || s.trim() === '';

function isRelevant(turn: ResearchTurn): boolean {
  if (turn.role === 'user') return !isBlank(turn.text);
  return !isBlank(turn.text) || hasSegments(turn.segments);
}

/** What the model is told of the session so far; empty on a session's first turn. */
export function conversationPreamble(thread: readonly ResearchTurn[], sources: readonly BriefSource[]): string {
  const relevant = thread.filter(isRelevant);
  if (relevant.length === 0 && sources.length === 0) return '';
  let text = '';
  if (relevant.length) {
    text += CONVERSATION_HEAD + '\n';
    for (const turn of relevant.slice(-PREAMBLE_TURNS)) {
      if (turn.role === 'user') text += '\nMe: ' + clipText(turn.text, USER_CLIP);
      else text += '\nYou: ' + clipText(isBlank(turn.text) ? segmentsToText(turn.segments) : turn.text, ASSISTANT_CLIP);
    }
    text += '\n';
  }
  if (sources.length) {
    text += '\n' + SOURCES_HEAD + '\n';
    for (const s of sources.slice(0, PREAMBLE_SOURCES)) {
      text += `[${s.n}] ${originStyle(s.origin).label} — ${s.title}` + (s.ref ? ` (${s.ref})` : '') + '\n';
    }
  }
  return text + '\n' + NEW_REQUEST + '\n';
}

/** Which sources the model may search and cite, and with which tools. */
export function scopeInstruction(scope: SourceScope, deep: boolean): string {
  const on = sourceKinds.filter((k) => scope[k.id]);
  const off = sourceKinds.filter((k) => !scope[k.id]);
  let text = 'SOURCE SCOPE — search and cite ONLY these sources: ' + (on.map((k) => k.label).join(', ') || '(none)') + '.';
  if (off.length) text += ' Do NOT use: ' + off.map((k) => k.label).join(', ') + '.';
  text += ' Cite every finding with a numbered source. Use search_vault for vault memory';
  if (scope.web || scope.docs) text += ', web_search for the open web + internet documents';
  if (scope.tolvo) text += ', the Data Tolvo tools for live pipelines';
  if (scope.datareg || scope.registries) text += ', the registry tools for governed datasets';
  if (scope.connectors || scope.mcp) text += ', the connector/MCP tools for connected apps';
  text += '.';
  if (deep) text += ' DO DEEP RESEARCH: search broadly across many sources before answering.';
  return text;
}

/** The origin id of a cited reference (a URL, a vault path, a tool address). */
export function citationOrigin(reference: string): string {
  const r = (reference ?? '').toLowerCase();
  if (/^https?:\/\//.test(r)) return 'web';
  if (r.startsWith('mcp:')) return 'mcp';
  if (r.startsWith('tolvo://') || r.startsWith('datapipe:')) return 'tolvo';
  if (r.startsWith('registry://') || r.startsWith('datareg:')) return 'datareg';
  if (/\.(?:pdf|docx?|pptx?|xlsx?)(?:$|\?)/.test(r)) return 'docs';
  return 'vault';
}

/** The origin id of the source a tool searches. */
export function toolOrigin(tool: string): string {
  const t = (tool ?? '').toLowerCase();
  if (t.includes('web')) return 'web';
  if (t.includes('fetch') || t.includes('url') || t.includes('document')) return 'docs';
  if (t.includes('datapipe') || t.includes('tolvo')) return 'tolvo';
  if (t.includes('registry') || t.includes('dataset')) return 'datareg';
  if (t.includes('connector') || t.includes('mcp') || t.includes(':')) return 'mcp';
  return 'vault';
}

/** A tool name as a label: "search_vault" is "Search vault". */
export function toolLabel(tool: string): string {
  const t = (tool ?? '').replace(/_/g, ' ').trim();
  return t ? t.charAt(0).toUpperCase() + t.slice(1) : 'Search';
}

/** A title made from a reference's last part, without its extension; "" when nothing is left of it. */
export function titleFromPath(reference: string): string {
  if (!reference) return 'Source';
  const last = reference.slice(Math.max(reference.lastIndexOf('/'), reference.lastIndexOf('\\')) + 1) || reference;
  return last.replace(/\.[A-Za-z0-9]+$/, '').replace(/[-_]+/g, ' ');
}

/** The answer cut into text and citations; an answer without marks cites every source after it. */
export function answerSegments(answer: string, sources: readonly BriefSource[]): BriefSegment[] {
  const segments = cutAtCitations(answer);
  if (!hasCitationMark(answer) && sources.length) {
    segments.push(' ', ...sources.map((s) => ({ cite: s.n })));
  }
  return segments.length ? segments : [answer];
}

export function followupSuggestions(answer: string): string[] {
  return isBlank(answer) ? [] : FOLLOWUPS.slice();
}

const field = (v: unknown): string => (typeof v === 'string' ? v : '');

/**
 * Numbers the sources a stream cites. A lookup table keyed by each source's
 * reference (or, without one, its title) keeps a repeat from getting a
 * second number, at the same cost however long the list has grown.
 */
export class SourceNumbering {
  readonly list: BriefSource[];
  private readonly keys = new Map<string, number>();

  constructor(prior: readonly BriefSource[]) {
    this.list = prior.map((s) => ({ ...s }));
    for (const s of this.list) {
      const key = s.ref || s.title;
      if (key && !this.keys.has(key)) this.keys.set(key, s.n);
    }
  }

  /** Adds the citations not yet numbered; only `path`, `url` and `ref` are read as the reference. */
  add(citations: readonly Citation[]): void {
    for (const c of citations) {
      if (!c || typeof c !== 'object') continue;
      const reference = field(c.path) || field(c.url) || field(c.ref);
      const title = field(c.title);
      const excerpt = field(c.excerpt);
      const key = reference || title || excerpt;
      if (!key || this.keys.has(key)) continue;
      const n = this.list.length + 1;
      this.keys.set(key, n);
      this.list.push({
        n,
        origin: field(c.origin) || citationOrigin(reference),
        title: title || titleFromPath(reference) || 'Source',
        meta: field(c.meta) || reference || excerpt.slice(0, 60) || '',
        ref: reference,
      });
    }
  }
}

/** The closing instruction and what comes before the question, put together. */
export function researchPrompt(
  question: string,
  scope: SourceScope,
  deep: boolean,
  priorSources: readonly BriefSource[],
  priorThread: readonly ResearchTurn[],
): string {
  return (
    conversationPreamble(priorThread, priorSources) +
    question +
    '\n\n' +
    scopeInstruction(scope, deep) +
    '\n\n' +
    CLOSING_INSTRUCTION
  );
}

/**
 * Runs one turn of a session. Never rejects: a failed stream arrives as the
 * chat client's apology text, and the turn ends with it.
 */
export async function runResearchTurn(
  question: string,
  scope: SourceScope,
  deep: boolean,
  priorSources: readonly BriefSource[],
  chatId: string | null | undefined,
  priorThread: readonly ResearchTurn[],
  handlers: TurnHandlers = {},
): Promise<TurnResult> {
  const req: ChatRequest = { prompt: researchPrompt(question, scope, deep, priorSources, priorThread) };
  if (chatId) req.chat_id = chatId;
  req.research = true;
  if (personScope.value) req.person = personScope.value;
  if (selectedLlmId.value) req.llm_id = selectedLlmId.value;

  const numbering = new SourceNumbering(priorSources);
  const answer = await streamChat(req, {
    onChatId: (id) => handlers.onChatId?.(id),
    onThought: (text) => handlers.onThought?.(text),
    onToolCall: (tool, summary) => {
      const name = field(tool);
      handlers.onTool?.(toolOrigin(name), field(summary) || toolLabel(name));
    },
    onDelta: (piece) => handlers.onDelta?.(piece),
    onCitations: (citations) => {
      numbering.add(citations);
      // Sources are never changed once numbered, so a copy of the list is enough.
      handlers.onSources?.(numbering.list.slice());
    },
  });
  const sources = numbering.list.slice();
  return {
    segments: answerSegments(answer, sources),
    sources,
    followups: followupSuggestions(answer),
    answerText: answer,
  };
}
