// Runs inside Chromium: the meeting view over the three-hour meeting (20,000
// lines) and over its first 2,000 lines, its answers served from memory. Each
// step is timed from the user's act until the renders, style and layout it
// causes are done (and, beside it, until the next frame).
import { render } from 'preact';
import '../../web/styles/index.css';
import { extractInsights, parseTranscript } from '../../web/meetings/insights';
import { MeetingView } from '../../web/meetings/meeting-view';
import { chipProbes, insightHits, insightProbes, visibleLines } from '../../web/meetings/transcript-search';
import { benchHost } from '../bench-host';
import { transcript } from './transcript-fixture';

const SIZES = { big: 20_000, small: 2_000 } as const;
type Size = keyof typeof SIZES;

const texts: Record<Size, string> = { big: transcript(SIZES.big, 48), small: transcript(SIZES.small, 48) };
const segments = { big: parseTranscript(texts.big), small: parseTranscript(texts.small) };
const lower = { big: segments.big.map((s) => s.text.toLowerCase()), small: segments.small.map((s) => s.text.toLowerCase()) };
const raw = { big: segments.big.map((s) => s.text), small: segments.small.map((s) => s.text) };
const insights = { big: extractInsights(segments.big), small: extractInsights(segments.small) };
const ALL = new Set(['actionItems', 'questions', 'decisions', 'dates', 'metrics']);
/** The line the outline jumps to: four fifths of the way down. */
const target = (size: Size) => Math.floor(segments[size].length * 0.8);

// The service, from memory.
window.fetch = async (input: RequestInfo | URL) => {
  const url = String(input);
  const m = /\/api\/mobile\/meetings\/(big|small)(\/summary)?$/.exec(url.split('?')[0]);
  if (!m) return new Response('{}', { status: 404 });
  const size = m[1] as Size;
  const body = m[2]
    ? { summary: { title: `Sync ${size}`, overview: 'Three hours.', outline: [{ t: 'Late point', ref: segments[size][target(size)].text }] }, diagrams: [] }
    : { meeting: { id: size, title: `Sync ${size}`, date: '2025-03-04T15:04:00', duration_min: 180 }, transcript: texts[size], raw_notes: '', note_path: '' };
  return new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });
};

const host = benchHost('position: fixed; inset: 0');
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
async function ready(): Promise<void> {
  for (let i = 0; i < 6; i++) await Promise.resolve();
  void document.body.offsetHeight;
}
const until = async (test: () => boolean) => {
  for (let i = 0; i < 2000 && !test(); i++) await new Promise((r) => setTimeout(r, 5));
  if (!test()) throw new Error('the view did not get there');
};
const q = <T extends Element = HTMLElement>(sel: string) => host.querySelector<T>(sel);
const byText = (sel: string, label: string) => [...host.querySelectorAll<HTMLElement>(sel)].find((b) => (b.textContent ?? '').trim().startsWith(label))!;

/** Times ACT: [until laid out, until the next frame], in ms. */
async function timed(act: () => void): Promise<[number, number]> {
  const t0 = performance.now();
  act();
  await ready();
  const laid = performance.now() - t0;
  await frame();
  return [laid, performance.now() - t0];
}

let sink = 0;

/** The hits of all five chips, against one lower-cased scan of the lines and the plain definition. */
function hits(size: Size, naive: boolean): Record<string, number> {
  // Each chip's probes are made once per transcript, when the first chip goes on.
  let t0 = performance.now();
  const probes = chipProbes(insights[size]);
  const build = performance.now() - t0;
  t0 = performance.now();
  const found = insightHits(lower[size], insightProbes(probes, ALL));
  const ours = performance.now() - t0;
  t0 = performance.now();
  for (const t of raw[size]) sink += t.toLowerCase().length;
  const floor = performance.now() - t0;
  const out: Record<string, number> = { ours, floor, build, hits: found.length };
  if (naive) {
    t0 = performance.now();
    const probes: string[] = [];
    for (const key of ALL) for (const s of insights[size][key as keyof typeof insights.big]) {
      const p = s.trim().toLowerCase().slice(0, 40);
      if (p.length >= 4) probes.push(p);
    }
    let n = 0;
    for (const t of raw[size]) if (probes.some((p) => t.toLowerCase().includes(p))) n++;
    out.naive = performance.now() - t0;
    if (n !== found.length) throw new Error(`the hits disagree: ${n} and ${found.length}`);
  }
  return out;
}

/** The search filter alone over the lower-cased texts. */
function filterFloor(size: Size, search: string): number {
  const t0 = performance.now();
  sink += visibleLines(lower[size], search).length;
  return performance.now() - t0;
}

/** A fresh view of SIZE on its Summary tab. */
async function open(size: Size): Promise<void> {
  render(null, host);
  await frame();
  render(<MeetingView meetingId={size} onBack={() => {}} />, host);
  await until(() => !!q('.mv-sum-title'));
  await frame();
}

const tab = (label: string) => byText('[role=tab]', label).click();

async function firstPaint(size: Size): Promise<[number, number]> {
  await open(size);
  const t = await timed(() => tab('Transcript'));
  if (!q('.mv-seg')) throw new Error('no line drawn');
  return t;
}

function type(text: string) {
  const input = q<HTMLInputElement>('.mv-tsearch input')!;
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/** One keystroke of a search ("dec" to "deck"), with the Transcript tab shown. */
async function keystroke(size: Size): Promise<[number, number]> {
  type('dec');
  await ready();
  await frame();
  const t = await timed(() => type('deck'));
  type('');
  await ready();
  await frame();
  return t;
}

/** Turning the "Action items" chip on (all others off). */
async function chip(size: Size): Promise<[number, number]> {
  void size;
  const t = await timed(() => byText('.mv-smartchip', 'Action items').click());
  if (!q('.mv-seg.is-hit')) throw new Error('no hit drawn');
  byText('.mv-smartchip', 'Action items').click();
  await ready();
  await frame();
  return t;
}

/** A jump from the rail's outline to a line far down, with the Transcript tab shown. */
async function jump(size: Size): Promise<[number, number]> {
  q<HTMLElement>('.mv-lines')!.scrollTop = 0;
  await frame();
  const t = await timed(() => q<HTMLElement>('.mv-outline--rail .mv-outline-item')!.click());
  // The fixture repeats its sentences, so the jump lands on the first line that holds the quoted start.
  await until(() => !!q('.mv-seg.is-jump'));
  void size;
  return t;
}

async function showRailOutline(): Promise<void> {
  byText('.mv-railtab', 'Outline').click();
  await ready();
  await frame();
}

Object.assign(window, { hits, filterFloor, firstPaint, keystroke, chip, jump, showRailOutline, benchReady: true, sink: () => sink });
