// What the page reads out of a stored transcript by itself: the speaker
// segments, their sentences, five kinds of notable sentence found by fixed
// patterns, and each speaker's share of the words. Everything here is pure
// and never changes its input; bad input gives empty results, never a throw.

/** A transcript line read back from the stored text: who spoke, and what. */
export interface ParsedSegment {
  speaker: string;
  text: string;
}

/** What the readers here take of a segment; the capture's segments fit it too. */
export interface SegmentInput {
  speaker?: string | null;
  text?: string | null;
}

export type SegmentList = readonly (SegmentInput | null | undefined)[] | null | undefined;

export interface TranscriptInsights {
  actionItems: string[];
  questions: string[];
  dates: string[];
  decisions: string[];
  metrics: string[];
}

export interface TalkShare {
  speaker: string;
  words: number;
  /** Share of all words in percent, one decimal place. */
  pct: number;
}

const LINE_BREAK = /\r?\n/;
const HEADING = /^#{1,6}\s/;
const BOLD_SPEAKER = /^(?:[-*+]\s+)?\*\*\s*([^*:]+?)\s*:?\s*\*\*\s*:?\s*(.*)$/;
const PLAIN_SPEAKER = /^(?:[-*+]\s+)?([A-Za-z][\w .'’-]{0,30}?):\s+(.*)$/;
const LIST_MARKER = /^[-*+]\s+/;

// A run of text up to and including one ".", "!" or "?". A "." between two
// digits ("$4.5m", "v2.0") is part of a number, not the end of a sentence.
const SENTENCE = /[^.!?]+(?:(?<=\d)\.(?=\d)[^.!?]+)*[.!?]?/g;

const ACTION = /\b(action item|to-?do|need[s]? to|has to|have to|should|must|follow[ -]?up|assign(?:ed)?|i['’]?ll|we['’]?ll|will (?:send|do|take|handle|own|draft|prepare|schedule|email))\b/i;
const DATE = /\b(\d{4}-\d{2}-\d{2}|\d{1,2}\/\d{1,2}(?:\/\d{2,4})?|(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+\d{1,2}(?:st|nd|rd|th)?|(?:mon|tue|wed|thu|fri|sat|sun)[a-z]*day|today|tomorrow|tonight|next (?:week|month|quarter|year)|end of (?:the )?(?:day|week|month|quarter))\b/i;
const DECISION = /\b(decide[ds]?|agreed?|resolv(?:e|ed)|final(?:ize[ds]?|ized)?|we['’]?ll|we will|going to)\b/i;
const METRIC = /(\$\s?\d[\d,.]*|\d[\d,.]*\s?%|\b\d[\d,.]*\s?(?:k|m|bn|b|billion|million|thousand|kg|lbs?|ms|hrs?|hours?|mins?|minutes?|days?|weeks?|months?|users?|customers?|dollars?|percent)\b)/i;

const textOf = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The stored transcript (one speaker line after another) as speaker segments. */
export function parseTranscript(transcript?: string | null): ParsedSegment[] {
  const segments: ParsedSegment[] = [];
  let last: ParsedSegment | undefined;
  for (const raw of textOf(transcript).split(LINE_BREAK)) {
    const line = raw.trim();
    if (line === '' || HEADING.test(line)) continue;
    const m = BOLD_SPEAKER.exec(line) ?? PLAIN_SPEAKER.exec(line);
    const said = m ? m[2].trim() : '';
    if (m && said !== '') {
      last = { speaker: m[1].trim(), text: said };
      segments.push(last);
      continue;
    }
    // Not a speaker line (or a speaker with nothing said): it continues the last segment.
    const rest = line.replace(LIST_MARKER, '').trim();
    if (rest === '') continue;
    if (last) last.text = `${last.text} ${rest}`.trim();
    else {
      last = { speaker: 'Speaker', text: rest };
      segments.push(last);
    }
  }
  return segments;
}

/** Calls VISIT with each sentence of the segments, in transcript order. */
function eachSentence(segments: SegmentList, visit: (sentence: string) => void): void {
  if (!Array.isArray(segments)) return;
  for (const seg of segments) {
    const text = textOf(seg?.text).trim();
    if (text === '') continue;
    const pieces = text.match(SENTENCE);
    if (!pieces) {
      visit(text); // only marks: the whole text is its one sentence
      continue;
    }
    for (const piece of pieces) {
      const s = piece.trim();
      if (s !== '') visit(s);
    }
  }
}

/** The sentences of the segments, in transcript order. */
export function splitSentences(segments?: SegmentList): string[] {
  const out: string[] = [];
  eachSentence(segments, (s) => out.push(s));
  return out;
}

/** The sentences of each notable kind, in transcript order; a sentence may stand in several lists. */
export function extractInsights(segments?: SegmentList): TranscriptInsights {
  const result: TranscriptInsights = { actionItems: [], questions: [], dates: [], decisions: [], metrics: [] };
  eachSentence(segments, (s) => {
    if (ACTION.test(s)) result.actionItems.push(s);
    if (s.endsWith('?')) result.questions.push(s);
    if (DATE.test(s)) result.dates.push(s);
    if (DECISION.test(s)) result.decisions.push(s);
    if (METRIC.test(s)) result.metrics.push(s);
  });
  return result;
}

/** Whitespace as `\s` and `trim` read it. */
function isSpace(c: number): boolean {
  if (c === 32 || (c >= 9 && c <= 13)) return true;
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

/** The pieces of TEXT between runs of whitespace, counted without making them. */
function countWords(text: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = isSpace(text.charCodeAt(i));
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

/** Each speaker's words and share of all words, most words first. */
export function talkTime(segments?: SegmentList): TalkShare[] {
  if (!Array.isArray(segments)) return [];
  const totals = new Map<string, number>();
  let sum = 0;
  for (const seg of segments) {
    const speaker = textOf(seg?.speaker).trim() || 'Unknown';
    const words = countWords(textOf(seg?.text));
    totals.set(speaker, (totals.get(speaker) ?? 0) + words);
    sum += words;
  }
  const shares: TalkShare[] = [];
  for (const [speaker, words] of totals) {
    // Scaled to tenths before rounding, so 1 of 3 words gives 33.3 and not 33.29999….
    shares.push({ speaker, words, pct: sum === 0 ? 0 : Math.round((words * 1000) / sum) / 10 });
  }
  return shares.sort((a, b) => b.words - a.words || a.speaker.localeCompare(b.speaker));
}
