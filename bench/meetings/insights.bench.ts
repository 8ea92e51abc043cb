// The transcript heuristics over a three-hour meeting: parseTranscript,
// splitSentences, extractInsights and talkTime, each called by itself on the
// same generated transcript, against a floor measured in the same run.
//
//   npx vite-node bench/meetings/insights.bench.ts
//
// The transcript: 20,000 lines (about 2 MB) of 7 speakers in the three line
// styles a stored transcript holds (bold name, listed bold name, plain name),
// about 66,000 sentences with numbers, dates, decimals and questions; and its
// first 10,000 lines.
//
// The floor: the same regular expressions applied once to the same text with
// no bookkeeping: both speaker patterns on every line, the sentence pattern on
// every segment text, the five insight patterns on every sentence of a
// pre-split array, and one whitespace split per segment text.
//
// Targets: the four together at most 100 ms and at most 1.5 × the floor at
// 20,000 lines; the 20,000-line time at most 2.2 × the 10,000-line time. Both
// the cold call and the median of warm rounds are printed; the targets are checked on the cold call and on the
// median. Each cold call runs in a fresh process of its own, so nothing of it
// is compiled beforehand. A missed target is printed, not fatal.

import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { extractInsights, parseTranscript, splitSentences, talkTime, type ParsedSegment } from '../../web/meetings/insights';
import { seededRandom } from '../seeded-random';


const SPEAKERS = ['Alice', 'Bob', 'Carol Ng', "Dan O'Neil", 'Eve', 'Farid', 'Grace-Li'];
const SENTENCES = [
  'We need to review the onboarding numbers.',
  'Revenue grew 12% to $4.5m this quarter.',
  "I'll send the deck on Friday.",
  'Can we ship v2.0 by next week?',
  'The error rate dropped to 0.3 percent.',
  'That sounds fine to me.',
  'We agreed to move the launch to 3/14.',
  'Latency is around 250 ms at peak.',
  'Who owns the billing migration?',
  'Let us keep going with the plan.',
  'Marketing will draft the announcement.',
  'We have 40k users on the beta.',
  'Honestly I am not sure about that.',
  'Decision: we finalize pricing on 2024-03-05.',
  'Wait... what happened to the old dashboard?',
  'It costs 4. Then 5 more for support.',
  'Good point, thanks.',
  'The team should follow up with legal.',
];

/** LINES transcript lines of about 100 characters each. */
function transcript(lines: number, seed: number): string {
  const rnd = seededRandom(seed);
  const out: string[] = ['# Weekly product sync', ''];
  for (let i = 0; i < lines; i++) {
    const speaker = SPEAKERS[Math.floor(rnd() * SPEAKERS.length)];
    const said: string[] = [];
    for (let length = 0; length < 80; ) {
      const s = SENTENCES[Math.floor(rnd() * SENTENCES.length)];
      said.push(s);
      length += s.length + 1;
    }
    const text = said.join(' ');
    const style = rnd();
    out.push(style < 0.4 ? `**${speaker}:** ${text}` : style < 0.7 ? `- **${speaker}**: ${text}` : `${speaker}: ${text}`);
  }
  return out.join('\n');
}

const full = transcript(20_000, 48);
const half = full.split('\n').slice(0, 10_002).join('\n');

// The patterns as they stand (the sentence pattern without the decimal-point
// rule), applied with no bookkeeping.
const BOLD_SPEAKER = /^(?:[-*+]\s+)?\*\*\s*([^*:]+?)\s*:?\s*\*\*\s*:?\s*(.*)$/;
const PLAIN_SPEAKER = /^(?:[-*+]\s+)?([A-Za-z][\w .'’-]{0,30}?):\s+(.*)$/;
const SENTENCE = /[^.!?]+[.!?]?/g;
const INSIGHTS = [
  /\b(action item|to-?do|need[s]? to|has to|have to|should|must|follow[ -]?up|assign(?:ed)?|i['’]?ll|we['’]?ll|will (?:send|do|take|handle|own|draft|prepare|schedule|email))\b/i,
  /\b(\d{4}-\d{2}-\d{2}|\d{1,2}\/\d{1,2}(?:\/\d{2,4})?|(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+\d{1,2}(?:st|nd|rd|th)?|(?:mon|tue|wed|thu|fri|sat|sun)[a-z]*day|today|tomorrow|tonight|next (?:week|month|quarter|year)|end of (?:the )?(?:day|week|month|quarter))\b/i,
  /\b(decide[ds]?|agreed?|resolv(?:e|ed)|final(?:ize[ds]?|ized)?|we['’]?ll|we will|going to)\b/i,
  /(\$\s?\d[\d,.]*|\d[\d,.]*\s?%|\b\d[\d,.]*\s?(?:k|m|bn|b|billion|million|thousand|kg|lbs?|ms|hrs?|hours?|mins?|minutes?|days?|weeks?|months?|users?|customers?|dollars?|percent)\b)/i,
];

interface Input {
  name: string;
  text: string;
  lines: string[];
  segments: ParsedSegment[];
  texts: string[];
  sentences: string[];
}

let sink = 0;
function floor(i: Pick<Input, 'lines' | 'texts' | 'sentences'>): void {
  for (const line of i.lines) {
    if (BOLD_SPEAKER.exec(line)) sink++;
    if (PLAIN_SPEAKER.exec(line)) sink++;
  }
  for (const t of i.texts) sink += t.match(SENTENCE)?.length ?? 0;
  for (const s of i.sentences) {
    for (const p of INSIGHTS) if (p.test(s)) sink++;
    if (s.endsWith('?')) sink++;
  }
  for (const t of i.texts) sink += t.split(/\s+/).length;
}

type Step = 'parseTranscript' | 'splitSentences' | 'extractInsights' | 'talkTime';
const STEP_NAMES: Step[] = ['parseTranscript', 'splitSentences', 'extractInsights', 'talkTime'];

/** The four in the order the meeting view calls them: ms of each, and their sum. */
function ours(text: string): Record<Step | 'all four', number> {
  const out = {} as Record<Step | 'all four', number>;
  let t0 = performance.now();
  const segments = parseTranscript(text);
  out.parseTranscript = performance.now() - t0;
  const rest: Array<[Step, () => unknown[] | object]> = [
    ['splitSentences', () => splitSentences(segments)],
    ['extractInsights', () => extractInsights(segments)],
    ['talkTime', () => talkTime(segments)],
  ];
  for (const [step, fn] of rest) {
    collect();
    t0 = performance.now();
    const r = fn();
    out[step] = performance.now() - t0;
    sink += Array.isArray(r) ? r.length : 1;
  }
  out['all four'] = STEP_NAMES.reduce((sum, k) => sum + out[k], 0);
  return out;
}

// Garbage of one measure is collected before the next, so no measure pays for another's.
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc') as () => void;

// A cold call runs in a process of its own, on inputs read from a file: the
// first call of these functions (or of the floor's patterns) in the process.
const cold = process.env.MEETINGS_BENCH_COLD;
if (cold) {
  const data = JSON.parse(readFileSync(process.env.MEETINGS_BENCH_INPUT!, 'utf8')) as Input;
  collect();
  let result: Record<string, number>;
  if (cold === 'floor') {
    const t0 = performance.now();
    floor(data);
    result = { floor: performance.now() - t0 };
  } else result = ours(data.text);
  process.stdout.write(`${JSON.stringify(result)}\n`);
  process.exit(sink === -1 ? 1 : 0);
}

function input(name: string, text: string): Input {
  const segments = parseTranscript(text);
  return { name, text, lines: text.split(/\r?\n/), segments, texts: segments.map((s) => s.text), sentences: splitSentences(segments) };
}

const inputs = [input('20,000 lines', full), input('10,000 lines', half)];
const coldTimes = new Map<string, number>();
const scratch = mkdtempSync(join(tmpdir(), 'meetings-bench-'));
try {
  for (const i of inputs) {
    const file = join(scratch, `${i.lines.length}.json`);
    writeFileSync(file, JSON.stringify({ text: i.text, lines: i.lines, texts: i.texts, sentences: i.sentences }));
    for (const side of ['ours', 'floor']) {
      const child = spawnSync(process.execPath, [...process.execArgv, process.argv[1], fileURLToPath(import.meta.url)], {
        env: { ...process.env, MEETINGS_BENCH_COLD: side, MEETINGS_BENCH_INPUT: file },
        encoding: 'utf8',
      });
      const line = child.stdout.trim().split('\n').pop() ?? '';
      if (child.status !== 0 || !line.startsWith('{')) throw new Error(`cold run (${side}) failed: ${child.stderr}`);
      for (const [k, v] of Object.entries(JSON.parse(line) as Record<string, number>)) coldTimes.set(`${i.name}/${k}`, v);
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

// Warm: the two sides take turns, so a change in the machine's load between
// them does not pass for a difference; two warm-up rounds are not counted.
const times = new Map<string, number[]>();
const record = (key: string, ms: number) => times.set(key, [...(times.get(key) ?? []), ms]);
const ROUNDS = 15;
for (let round = -2; round < ROUNDS; round++) {
  for (const i of inputs) {
    collect();
    const t0 = performance.now();
    floor(i);
    const f = performance.now() - t0;
    collect();
    const o = ours(i.text);
    if (round < 0) continue;
    record(`${i.name}/floor`, f);
    for (const [k, v] of Object.entries(o)) record(`${i.name}/${k}`, v);
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const figure = (key: string) => {
  const xs = times.get(key)!;
  return { cold: coldTimes.get(key)!, median: median(xs), fastest: Math.min(...xs) };
};

const [big, small] = inputs;
const insights = extractInsights(big.segments);
console.log(
  `transcript: ${big.lines.length.toLocaleString('en')} lines, ${(big.text.length / 1e6).toFixed(2)} MB, ${big.segments.length.toLocaleString('en')} segments, ` +
    `${big.sentences.length.toLocaleString('en')} sentences (${big.text.match(/[^.!?]+[.!?]?/g)!.length.toLocaleString('en')} pieces if every "." ended one), ` +
    `insights ${Object.entries(insights).map(([k, v]) => `${k} ${v.length}`).join(', ')}`,
);
console.log('ms                              cold   median  fastest');
const rows: Record<string, ReturnType<typeof figure>> = {};
for (const i of inputs) {
  for (const step of [...STEP_NAMES, 'all four', 'floor']) {
    const key = `${i.name}/${step}`;
    rows[key] = figure(key);
    const f = rows[key];
    console.log(`${key.padEnd(30)} ${f.cold.toFixed(1).padStart(6)} ${f.median.toFixed(1).padStart(8)} ${f.fastest.toFixed(1).padStart(8)}`);
  }
}

const all = rows[`${big.name}/all four`];
const fl = rows[`${big.name}/floor`];
const allHalf = rows[`${small.name}/all four`];
const targets = (['cold', 'median'] as const).flatMap((k) => [
  { target: `${k}: all four at 20,000 lines ≤ 100 ms`, met: all[k] <= 100, value: `${all[k].toFixed(1)} ms` },
  { target: `${k}: all four ≤ 1.5 × the floor at 20,000 lines`, met: all[k] <= 1.5 * fl[k], value: `${(all[k] / fl[k]).toFixed(2)} × (floor ${fl[k].toFixed(1)} ms)` },
  { target: `${k}: 20,000 lines ≤ 2.2 × 10,000 lines`, met: all[k] <= 2.2 * allHalf[k], value: `${(all[k] / allHalf[k]).toFixed(2)} ×` },
]);
for (const t of targets) console.log(`${t.met ? 'ok    ' : 'MISSED'} ${t.target}: ${t.value}`);
if (sink === 0) console.log('');

mkdirSync('bench/results', { recursive: true });
writeFileSync('bench/results/meetings-insights.json', JSON.stringify({ figures: rows, targets }, null, 2) + '\n');
