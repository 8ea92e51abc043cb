// Finding things in a stored transcript's lines: the search marks, the lines
// a search leaves visible, the lines behind the insight chips, and the line a
// jump lands on. Everything compares lower-cased texts with plain substring
// search; typed and service text never becomes a pattern or markup.

import type { TranscriptInsights } from './insights';

/** Keys of the insight lists, in chip order. */
export type InsightKey = keyof TranscriptInsights;

/** Where a lower-cased copy's characters come from in the original text. */
interface Folded {
  lower: string;
  /** For each character of `lower`: the start and end of the original character it came from; absent when the copy lines up. */
  from?: Int32Array;
  to?: Int32Array;
}

const ASCII = /^[\x00-\x7f]*$/;

/**
 * TEXT in lower case with a map back to TEXT. Lower-casing may lengthen a
 * character («İ» becomes «i̇», two code units), so an offset in the copy is
 * not always the same offset in the text.
 */
function fold(text: string): Folded {
  const lower = text.toLowerCase();
  if (lower.length === text.length || ASCII.test(text)) return { lower };
  const from = new Int32Array(lower.length);
  const to = new Int32Array(lower.length);
  let k = 0;
  for (let i = 0; i < text.length; ) {
    const cp = text.codePointAt(i)!;
    const width = cp > 0xffff ? 2 : 1;
    const n = String.fromCodePoint(cp).toLowerCase().length;
    for (let j = 0; j < n && k < lower.length; j++, k++) {
      from[k] = i;
      to[k] = i + width;
    }
    i += width;
  }
  return { lower, from, to };
}

/**
 * The spans [start, end) of TEXT that a search for QUERY marks: every
 * occurrence regardless of case, left to right, without overlap. QUERY is
 * taken as typed (a trailing space must match too); an empty one marks nothing.
 */
export function markSpans(text: string, query: string): Array<[number, number]> {
  if (!query || !text) return [];
  const needle = query.toLowerCase();
  const { lower, from, to } = fold(text);
  const spans: Array<[number, number]> = [];
  let last = 0;
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, at + needle.length)) {
    const start = from ? from[at] : at;
    const end = to ? to[at + needle.length - 1] : at + needle.length;
    // Two matches inside one lengthened character would share it.
    if (start < last) continue;
    spans.push([start, end]);
    last = end;
  }
  return spans;
}

/** The search as the filter reads it: trimmed and lower-cased. */
export const searchKey = (search: string): string => search.trim().toLowerCase();

/** Indexes of the lines a search leaves visible (every line for an empty search), from their lower-cased texts. */
export function visibleLines(lowerTexts: readonly string[], search: string): number[] {
  const q = searchKey(search);
  const out: number[] = [];
  for (let i = 0; i < lowerTexts.length; i++) if (q === '' || lowerTexts[i].includes(q)) out.push(i);
  return out;
}

const PROBE_LENGTH = 40;
const PROBE_MIN = 4;
/** Hits are found through the probes' first four characters. */
const KEY = PROBE_MIN;

/** What each chip looks for: its sentences trimmed, lower-cased and cut to 40 characters; short ones and repeats left out. */
export type ChipProbes = Record<InsightKey, string[]>;

export function chipProbes(insights: TranscriptInsights): ChipProbes {
  const out = {} as ChipProbes;
  for (const key of Object.keys(insights) as InsightKey[]) {
    const probes = new Set<string>();
    for (const sentence of insights[key]) {
      const probe = sentence.trim().toLowerCase().slice(0, PROBE_LENGTH);
      if (probe.length >= PROBE_MIN) probes.add(probe);
    }
    out[key] = [...probes];
  }
  return out;
}

/** The probes of the active chips, each once. */
export function insightProbes(probes: ChipProbes, active: ReadonlySet<string>): string[] {
  const all = new Set<string>();
  for (const key of Object.keys(probes) as InsightKey[]) if (active.has(key)) for (const p of probes[key]) all.add(p);
  return [...all];
}

// A bit per hash of four code units; only positions whose hash is set are looked up.
const HASH_BITS = 20;
const HASH_MASK = (1 << HASH_BITS) - 1;
const MUL = 0x9e3779b1 | 0;
const hash4 = (a: number, b: number, c: number, d: number) =>
  (Math.imul(Math.imul(Math.imul(a, MUL) ^ b, MUL) ^ c, MUL) ^ d) >>> (32 - HASH_BITS);

/**
 * Indexes of the lines (lower-cased texts) that contain any of the probes, in
 * order. The probes are indexed by their first four characters, so each line
 * is read once however many probes there are.
 */
export function insightHits(lowerTexts: readonly string[], probes: readonly string[]): number[] {
  if (probes.length === 0) return [];
  const byKey = new Map<string, string[]>();
  const seen = new Uint32Array((HASH_MASK + 1) >>> 5);
  for (const p of probes) {
    const key = p.slice(0, KEY);
    const bucket = byKey.get(key);
    if (bucket) bucket.push(p);
    else byKey.set(key, [p]);
    const h = hash4(key.charCodeAt(0), key.charCodeAt(1), key.charCodeAt(2), key.charCodeAt(3));
    seen[h >>> 5] |= 1 << (h & 31);
  }
  const hits: number[] = [];
  for (let line = 0; line < lowerTexts.length; line++) {
    const t = lowerTexts[line];
    const last = t.length - KEY;
    let a = t.charCodeAt(0), b = t.charCodeAt(1), c = t.charCodeAt(2);
    scan: for (let i = 0; i <= last; i++) {
      const d = t.charCodeAt(i + 3);
      const h = hash4(a, b, c, d);
      if (seen[h >>> 5] & (1 << (h & 31))) {
        const bucket = byKey.get(t.slice(i, i + KEY));
        if (bucket) {
          for (const p of bucket) {
            if (t.startsWith(p, i)) {
              hits.push(line);
              break scan;
            }
          }
        }
      }
      a = b;
      b = c;
      c = d;
    }
  }
  return hits;
}

/**
 * The line a jump with TEXT lands on: the first whose lower-cased text holds
 * the first 48 characters of TEXT, trimmed and lower-cased; -1 when none
 * does, null when TEXT is blank.
 */
export function jumpLine(lowerTexts: readonly string[], text: string): number | null {
  const p = text.trim().toLowerCase();
  if (!p) return null;
  const head = p.slice(0, 48);
  for (let i = 0; i < lowerTexts.length; i++) if (lowerTexts[i].includes(head)) return i;
  return -1;
}

/** "me" for the capture's own side (a speaker named me, you or I), else "them". */
export function sideOf(speaker: string): 'me' | 'them' {
  const name = speaker.trim().toLowerCase();
  return name === 'me' || name === 'you' || name === 'i' ? 'me' : 'them';
}

/** Index of the first position in the ascending list XS holding V, or -1. */
export function indexIn(xs: readonly number[], v: number): number {
  let lo = 0;
  let hi = xs.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (xs[mid] === v) return mid;
    if (xs[mid] < v) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}
