// The wizard's assistant in plain rules: what each step asks the chat, how a
// tool and an answer read, and the library record a proposal becomes. No
// state lives here.

import type { ChatRequest } from '../foundation/chat-stream';
import type { DesignSystemRecord, ResearchBrief, StandardRecord, TemplateRecord } from './registry';
import { sampleBrandSystem, sampleFindings, sampleOutline } from './samples';
import { withProject, type StepKey } from './wizard-model';

export interface ChatTurn {
  role: 'user' | 'assistant';
  text: string;
  /** Tool labels shown above an assistant text. */
  tools: string[];
}

export type AiPhase = 'idle' | 'thinking' | 'ready' | 'building' | 'built';

/** How long a sample takes to build, in ms. */
export const BUILD_MS = 1400;

export const AI_NOUN: Readonly<Record<StepKey, string>> = {
  std: 'standard',
  tpl: 'template',
  brief: 'research brief',
  ds: 'design system',
};

const ANSWER_FORM: Readonly<Record<StepKey, string>> = {
  std: 'numbered list',
  tpl: 'short description',
  brief: 'numbered list',
  ds: 'short description',
};

export const promptSuggestions: Readonly<Record<StepKey, readonly [string, string]>> = {
  std: ['Create a SaaS security-review standard', 'Draft an ISO 27001-aligned SOW structure'],
  tpl: ['Design a dark executive deck template', 'A two-column whitepaper layout'],
  brief: ['Research the 2026 voice-AI landscape', 'Benchmark enterprise pricing comparables'],
  ds: ['Build a brand system from our logo & colors', 'A calm fintech identity, Inter + a serif'],
};

export const DEEP_RESEARCH =
  'Do DEEP research: search my vault AND the web thoroughly across many sources before answering.';
export const PLAIN_RESEARCH = 'Search my vault and the web to ground the answer.';

export const ADDED = 'Added to your library';
export const ADD_FAILED = "Couldn't save to your library";

/** The question sent for a step: the user's text, a blank line, then what to search and what to answer. */
export function assistantPrompt(key: StepKey, text: string, deep: boolean): string {
  const noun = AI_NOUN[key];
  const research = deep ? DEEP_RESEARCH : PLAIN_RESEARCH;
  return (
    `${text}\n\n${research} Propose a ${noun} for this. Lead with the tools you used, ` +
    `then give the ${noun} as a concise ${ANSWER_FORM[key]}. End by asking if I want you to build it.`
  );
}

/** The request of one question; scope and model only when set. */
export function assistantRequest(prompt: string, project: string, person: string, llmId: string): ChatRequest {
  const req: ChatRequest = { prompt };
  if (project) req.project = project;
  if (person) req.person = person;
  if (llmId) req.llm_id = llmId;
  return req;
}

export function toolLabel(tool: unknown): string {
  const name = typeof tool === 'string' ? tool : '';
  const lower = name.toLowerCase();
  if (lower.includes('vault')) return 'Searched your orvane vault';
  if (lower.includes('web')) return 'Searched the web';
  return name || 'Tool';
}

export const toolCallLabel = (tool: unknown, summary: unknown): string =>
  typeof summary === 'string' && summary ? `${toolLabel(tool)} · ${summary}` : toolLabel(tool);

export const toolResultLabel = (tool: unknown, count: unknown): string => `${toolLabel(tool)} · ${count ?? 0} sources`;

/** The finished answer: trimmed, with the build question added when it never says "build". */
export function finishedReply(reply: string, key: StepKey): string {
  const text = reply.trim();
  return /\bbuild\b/i.test(text) ? text : `${text}\n\nWould you like me to go ahead and build the ${AI_NOUN[key]}?`;
}

const ASKS_USER = /^(?:would you like|shall i|should i|do you want)\b/i;
const OFFERS_BUILD = /build (?:the|it|this)\b/i;
const QUESTION_END = /\?\s*$/;

/** The lines of an answer a record keeps: its opening and its items, without list marks or the closing question. */
export function proposalLines(reply: string): string[] {
  const out: string[] = [];
  for (const raw of reply.split(/[\r\n]+/)) {
    const line = raw.trim();
    if (!line || ASKS_USER.test(line)) continue;
    if (OFFERS_BUILD.test(line) && QUESTION_END.test(line)) continue;
    const bare = line
      .replace(/^[-*•]\s*/, '')
      .replace(/^\d+[.)](?:\s+|$)/, '')
      .trim();
    if (bare) out.push(bare);
  }
  return out;
}

/** The first line up to its first "." or ":", at most six words; the fallback when nothing is left. */
export function proposalTitle(lines: readonly string[], fallback: string): string {
  const first = lines[0] ?? '';
  const cut = first.search(/[.:]/);
  const head = (cut === -1 ? first : first.slice(0, cut)).trim();
  return head ? head.split(/\s+/).slice(0, 6).join(' ') : fallback;
}

/**
 * A long text in pieces that end at a line break once past SIZE characters.
 * A piece, once ended, never changes as the text grows, so only the last is
 * laid out again while an answer streams.
 */
export function textBlocks(text: string, size = 1024): string[] {
  const out: string[] = [];
  let from = 0;
  while (from < text.length) {
    const nl = text.indexOf('\n', from + size);
    if (nl === -1) break;
    out.push(text.slice(from, nl + 1));
    from = nl + 1;
  }
  if (from < text.length || out.length === 0) out.push(text.slice(from));
  return out;
}

export const AI_STANDARD_DESCRIPTION = 'Authored with Lyrvan from your prompt, grounded in vault + web.';

export function aiStandard(id: string, lines: readonly string[], project: string): StandardRecord {
  const outline = lines.length > 0 ? [...lines] : [...sampleOutline];
  // Named after the proposal itself: the sample outline's first entry would
  // name it "1".
  return withProject(
    {
      id,
      name: `AI · ${proposalTitle(lines, 'Custom Standard')}`,
      source: 'yours',
      sections: outline.length,
      usedBy: 0,
      description: AI_STANDARD_DESCRIPTION,
      outline,
    },
    project,
  );
}

export function aiTemplate(id: string, project: string): TemplateRecord {
  return withProject(
    {
      id,
      name: 'AI · Custom Layout',
      previewVariant: 'doc',
      source: 'yours',
      targetFormats: 'DOCX · PDF',
      description: 'Authored with Lyrvan from your prompt.',
    },
    project,
  );
}

export function aiBrief(id: string, lines: readonly string[], project: string): ResearchBrief {
  return withProject(
    {
      id,
      topic: 'AI · Live research brief',
      source: 'yours',
      sourceCount: 41,
      freshness: 'just now',
      findings: lines.length > 0 ? [...lines] : [...sampleFindings],
    },
    project,
  );
}

export function aiDesignSystem(id: string, project: string): DesignSystemRecord {
  return withProject(
    {
      id,
      name: 'AI · Brand System',
      logo: 'AI',
      colors: [...sampleBrandSystem.colors],
      fonts: sampleBrandSystem.fonts,
      standards: [...sampleBrandSystem.standards],
      source: 'yours',
      usedBy: 0,
      description: 'Brand kit authored with Lyrvan.',
    },
    project,
  );
}
