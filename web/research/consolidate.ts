// Consolidation: a research session (question, thread, numbered sources) and
// the research brief standard go to the assistant as one request; the
// markdown that comes back is taken apart into a brief, whatever it lacks is
// filled from the session itself, and the brief is saved in the vault.

import { selectedLlmId } from '../foundation/assistant-prefs';
import { streamChat, type ChatRequest } from '../foundation/chat-stream';
import { personScope } from '../foundation/work-scope';
import {
  briefFrontMatter,
  briefRecord,
  cutAtCitations,
  hasSegments,
  newBriefId,
  renderBriefMarkdown,
  saveBrief,
  segmentsToText,
  sourceEntry,
  sourceKinds,
  type BriefSection,
  type BriefSegment,
  type BriefSource,
  type ResearchBrief,
  type SourceScope,
} from './briefs';
import type { ResearchTurn } from './research-turn';

export const researchStandard = [
  'LY-STD-RESEARCH-BRIEF-1.0 — Lyrvan Research Brief Standard',
  '',
  'PRINCIPLES',
  '- Citation first: every factual claim carries a numbered [n] citation that resolves to a listed source. No claim is uncited.',
  '- Answer the question: lead with the answer; the body defends it.',
  '- Decision-oriented: the reader ends knowing what is true, how confident to be and what to do.',
  '- Faithful to sources: tell proof from suggestion, and surface disagreement between sources instead of averaging it.',
  '- Scannable and reusable: the thesis reads in about 15 seconds from the title, summary and key findings; the brief carries its question, its scope and the full source list.',
  '- Operator-grade voice: precise, calm, active voice, present tense. No emoji, no exclamation points, no hype words ("revolutionary", "game-changing", "cutting-edge"). Numbers carry units (340 ms, $48k/yr, 12%).',
  '',
  'REQUIRED STRUCTURE (in order, headings exact):',
  '1. # <Title> — a specific declarative noun phrase, not the raw question; at most 90 characters.',
  '2. > <framed research question> — the exact question, as a quote.',
  '3. _<date> · fresh: … · N sources · tokens · author_ — the metadata line.',
  '4. ## Executive summary — 3 to 6 sentences: the complete answer in miniature with its key implication; facts cited.',
  '5. ## Key findings — 3 to 7 bullets, each one specific, sourced claim, ordered by importance.',
  '6. ## <synthesis> — 2 to 4 synthesis sections: evidence, interpretation, implication; every fact with an inline [n]; disagreement adjudicated.',
  '7. ## Confidence & gaps — 2 to 4 bullets: strength of evidence, assumptions, what could not be verified, what would change the conclusion.',
  '8. ## Recommended next steps — 2 to 5 concrete bullets, ready for an owner; left out only when the brief is purely descriptive.',
  '9. ## Source scope used — the origins searched, in the words "Web · Vault · MCP · Data Tolvo · Data Registry · Connector · Registry · Document".',
  '10. ## Sources — the full numbered list, each entry "[n] origin — title (publisher/path · freshness) — ref"; the numbers match every inline [n] exactly.',
  '',
  'RULES',
  '- Never invent a source, URL, path or figure. When nothing is found, say "not found in scope"; that is a valid finding.',
  '- Mark your own inference "(analysis)", with no made-up citation, and use it sparingly.',
  '- Density over length: about 500 to 1,400 words of body. Cut every sentence that carries no evidence, judgement or implication.',
].join('\n');

export const CONSOLIDATE_HEAD = 'Consolidate this research session into a world-class research brief.';
export const NO_SOURCES = '(none — search the vault to ground the brief)';
export const NO_FINDINGS = '(derive from the sources)';
export const CONSOLIDATE_CLOSING =
  'Return ONLY the brief.md body starting at "# <Title>" (no preamble, no code fence). Use inline [n] citations that ' +
  'map to the numbered sources above. Include: title, the framed question as a "> " quote, an Executive summary, Key ' +
  'findings, 2–4 "## " synthesis sections with inline citations, a "## Confidence & gaps" section, a "## Recommended ' +
  'next steps" section, "## Source scope used", and a "## Sources" list.';

const FRONT_MATTER = /^---\r?\n(?:[\s\S]*?\r?\n)?---\r?\n/;
// Only a fence that opens the reply and one that closes it count: a reply that
// merely ends with a code block keeps it.
const FENCED = /^```[A-Za-z]*\r?\n([\s\S]*?)\r?\n```$/;

/** The text without a front-matter block at its very start. */
export function stripFrontMatter(text: string): string {
  return text.replace(FRONT_MATTER, '');
}

/** The reply without a code fence around it, trimmed. */
export function stripFence(reply: string): string {
  const m = FENCED.exec(reply);
  return (m ? m[1] : reply).trim();
}

/** A text cut into text pieces and citations; a text that yields nothing gives the text alone. */
export function splitCitations(text: string): BriefSegment[] {
  const segments = cutAtCitations(text);
  return segments.length ? segments : [text];
}

export interface ParsedBrief {
  title: string;
  summary: string;
  findings: string[];
  sections: BriefSection[];
}

/** The title, summary, findings and other sections of a brief's markdown. */
export function parseBriefMarkdown(text: string): ParsedBrief {
  const parsed: ParsedBrief = { title: '', summary: '', findings: [], sections: [] };
  if (!text) return parsed;
  const lines = stripFrontMatter(text).split(/\r?\n/);
  const title = lines.find((l) => /^#\s/.test(l));
  if (title !== undefined) parsed.title = title.slice(1).trim();

  const blocks: Array<{ heading: string; body: string[] }> = [];
  for (const line of lines) {
    if (/^##\s/.test(line)) blocks.push({ heading: line.slice(2).trim(), body: [] });
    else if (blocks.length) blocks[blocks.length - 1].body.push(line);
  }
  for (const { heading, body } of blocks) {
    const key = heading.toLowerCase();
    if (key.startsWith('executive')) {
      parsed.summary = body.join('\n').trim();
    } else if (key.startsWith('key findings')) {
      parsed.findings = body
        .filter((l) => /^\s*[-*]\s/.test(l))
        .map((l) => l.replace(/^\s*[-*]\s+/, '').trim())
        .filter(Boolean);
    } else if (key.startsWith('sources') || key.startsWith('source scope')) {
      continue;
    } else {
      parsed.sections.push({ h: heading, body: splitCitations(body.join('\n').trim()) });
    }
  }
  return parsed;
}

/** The brief's front matter over the assistant's own text. */
export function composeBriefMarkdown(brief: ResearchBrief, reply: string): string {
  return [...briefFrontMatter(brief), '---', '', stripFrontMatter(reply).trim()].join('\n').trimEnd() + '\n';
}

/** One "Findings" section: the last answer that has segments, else a line about the sources. */
export function fallbackSections(thread: readonly ResearchTurn[], sources: readonly BriefSource[]): BriefSection[] {
  for (let i = thread.length - 1; i >= 0; i--) {
    const turn = thread[i];
    if (turn.role === 'assistant' && hasSegments(turn.segments)) return [{ h: 'Findings', body: turn.segments!.slice() }];
  }
  return [{ h: 'Findings', body: [sources.length ? 'See the cited sources below.' : 'No sources gathered.'] }];
}

const STOP_WORDS = new Set(['and', 'or', 'for', 'the', 'of', 'a', 'to', 'in', 'is', 'are', 'our', 'where', 'does', 'what', 'how', 'why', 'when']);
const TITLE_WORDS = 9;

/** A title made of the question's words, without leading and trailing stop words. */
export function titleFromQuestion(question: string): string {
  let words = (question ?? '').replace(/[?.]/g, '').split(/\s+/).filter(Boolean);
  while (words.length && STOP_WORDS.has(words[0].toLowerCase())) words.shift();
  words = words.slice(0, TITLE_WORDS);
  while (words.length && STOP_WORDS.has(words[words.length - 1].toLowerCase())) words.pop();
  const title = words.join(' ');
  return title ? title.replace(/^./u, (c) => c.toUpperCase()) : 'Untitled brief';
}

const US_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

/** Today's local date in US English, for example "Dec 14, 2026", whatever the page's locale. */
export function briefDate(now: Date = new Date()): string {
  return US_DATE.format(now);
}

/** About a quarter of the text's length, at least 1, in the page locale's digits, and " tokens". */
export function estimateTokens(text: string): string {
  return Math.max(1, Math.round((text ?? '').length / 4)).toLocaleString() + ' tokens';
}

/** The one request that asks the assistant for the brief. */
export function consolidationPrompt(question: string, thread: readonly ResearchTurn[], sources: readonly BriefSource[]): string {
  const findings = findingsSoFar(thread);
  return [
    CONSOLIDATE_HEAD,
    '',
    'RESEARCH QUESTION: ' + question,
    '',
    'SOURCES ALREADY GATHERED (use these citation numbers exactly):',
    sources.length ? sources.map(sourceEntry).join('\n') : NO_SOURCES,
    '',
    'FINDINGS SO FAR:',
    findings.trim() ? findings : NO_FINDINGS,
    '',
    'FOLLOW THIS STANDARD EXACTLY:',
    researchStandard,
    '',
    CONSOLIDATE_CLOSING,
  ].join('\n');
}

/** Every answer of the thread as section text, an empty line between them. */
export function findingsSoFar(thread: readonly ResearchTurn[]): string {
  return thread
    .filter((t) => t.role === 'assistant')
    .map((t) => segmentsToText(t.segments))
    .join('\n\n');
}

/**
 * Consolidates a session into a brief and saves it; resolves with the saved
 * brief. Rejects only when saving fails: a failed stream still gives a brief
 * made of what the session holds.
 */
export async function consolidateBrief(
  question: string,
  thread: readonly ResearchTurn[],
  sources: readonly BriefSource[],
  scope: SourceScope,
  projectId: string | null | undefined,
  userName: string,
): Promise<ResearchBrief> {
  const scopeIds = sourceKinds.filter((k) => scope[k.id]).map((k) => k.id as string);
  const req: ChatRequest = { prompt: consolidationPrompt(question, thread, sources) };
  if (personScope.value) req.person = personScope.value;
  if (selectedLlmId.value) req.llm_id = selectedLlmId.value;
  let reply = '';
  try {
    reply = (await streamChat(req)).trim();
  } catch {
    reply = '';
  }
  reply = stripFence(reply);

  const parsed = parseBriefMarkdown(reply);
  const findings = parsed.findings.length ? parsed.findings : sources.slice(0, 4).map((s) => s.title);
  const title = parsed.title || titleFromQuestion(question);
  const brief = briefRecord({
    id: newBriefId('rb'),
    topic: title,
    source: 'yours',
    sourceCount: sources.length,
    freshness: 'just now',
    findings,
    project: projectId || undefined,
    title,
    question,
    summary: parsed.summary || findings[0] || '',
    sections: parsed.sections.length ? parsed.sections : fallbackSections(thread, sources),
    sources: sources.map((s) => ({ ...s })),
    scope: scopeIds,
    date: briefDate(),
    tokens: estimateTokens(reply || findingsSoFar(thread)),
    author: ((userName ?? '').trim() || 'You') + ' · Lyrvan',
    createdBy: 'ai',
    live: true,
  });
  brief.markdown = reply && parsed.title ? composeBriefMarkdown(brief, reply) : renderBriefMarkdown(brief);
  if (!(await saveBrief(brief))) throw new Error('the brief could not be saved');
  return brief;
}
