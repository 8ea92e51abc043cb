// Runs inside Chromium: the meetings library over 2,000 generated meetings in
// 40 projects, its list served from memory. A round types each phrase one key
// at a time and deletes it again key by key (the last delete lists every
// meeting again; the rows in view are drawn). Each keystroke is timed from
// the input event until renders, style and layout are done; beside it, the
// library's own filter and the floor (the same filter over precomputed
// lower-case texts) run for the same text. Times are taken by performance
// marks the bench reads from a trace.
import { render } from 'preact';
import '../../web/styles/index.css';
import { projectList, projectScope } from '../../web/foundation/work-scope';
import { MeetingsLibrary } from '../../web/meetings/library';
import { searchTextOf, visibleMeetings } from '../../web/meetings/library-model';
import type { MeetingRecord } from '../../web/meetings/client';
import { benchHost } from '../bench-host';
import { seededRandom } from '../seeded-random';

const MEETINGS = 2_000;
const PROJECTS = 40;
const TOPICS = ['Weekly sync', 'Roadmap review', 'Customer call', 'Design crit', 'Sprint planning', 'Budget review', 'Hiring loop', 'Retro', 'Launch prep', 'Board prep', 'Pricing', 'Onboarding'];
const PEOPLE = ['Alice Martin', 'Bob Okafor', 'Lena Stein', 'Farid Haddad', 'Grace Li', 'Dan O\'Neil', 'Mira Halden', 'Tomás Ruiz', 'Yuki Sato', 'Eve Park'];
const TEMPLATES = ['default', '1-1', 'sales', 'standup'];
const PHRASES = ['weekly', 'alice', 'mar 1', 'budget review', 'zqx'];

const now = new Date();
function meetings(): MeetingRecord[] {
  const rnd = seededRandom(2_000);
  const out: MeetingRecord[] = [];
  for (let i = 0; i < MEETINGS; i++) {
    const date = new Date(now.getTime() - Math.floor(rnd() * 720 * 24) * 3_600_000 - Math.floor(rnd() * 60) * 60_000);
    const attendees = Array.from({ length: 1 + Math.floor(rnd() * 6) }, () => PEOPLE[Math.floor(rnd() * PEOPLE.length)]);
    out.push({
      id: `m${i}`,
      title: `${TOPICS[Math.floor(rnd() * TOPICS.length)]} ${1 + Math.floor(rnd() * 40)}`,
      date: date.toISOString(),
      duration_min: 15 + Math.floor(rnd() * 75),
      attendees,
      template: TEMPLATES[i % TEMPLATES.length],
      status: i === 7 ? 'live' : 'done',
      enhanced: rnd() < 0.6,
      consolidated: rnd() < 0.2,
      project_id: `p${i % PROJECTS}`,
    });
  }
  return out;
}

const list = meetings();
const lower = list.map((m) => searchTextOf(m, now));
projectList.value = Array.from({ length: PROJECTS }, (_, i) => ({ id: `p${i}`, name: `Project ${String.fromCharCode(65 + (i % 26))}${i}` }));
projectScope.value = '';

window.fetch = async (input: RequestInfo | URL) => {
  const path = String(input).split('?')[0];
  const body = path.endsWith('/meetings') ? { meetings: list } : path.endsWith('/llm-registry') ? { llms: [] } : {};
  return new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });
};

const host = benchHost('position: fixed; inset: 0; display: flex; flex-direction: column');
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
async function settled(): Promise<void> {
  for (let i = 0; i < 6; i++) await Promise.resolve();
  void document.body.offsetHeight;
}
const rows = () => host.querySelectorAll('.ml-row').length;
/** The lines of the whole list (headings and meetings), drawn or not. */
const lines = () => Number(host.querySelector('.ml-list')?.getAttribute('data-rows') ?? 0);
let sink = 0;

async function open(): Promise<void> {
  render(<MeetingsLibrary onOpen={() => {}} onStart={() => {}} />, host);
  for (let i = 0; i < 400 && lines() < MEETINGS + PROJECTS; i++) await new Promise((r) => setTimeout(r, 10));
  if (lines() !== MEETINGS + PROJECTS || rows() === 0) throw new Error(`the library listed ${lines()} lines, drew ${rows()} rows`);
  await frame();
}

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/** One keystroke: the floor, the library's filter, then the keystroke itself; clock times in ms. */
async function key(input: HTMLInputElement, text: string): Promise<{ text: string; key: number; rows: number }> {
  const needle = text.trim().toLowerCase();
  performance.mark('floor-start');
  sink += lower.filter((t) => !needle || t.includes(needle)).length;
  performance.mark('floor-end');
  performance.mark('filter-start');
  sink += visibleMeetings(list, { search: text, filter: 'all', focus: '', now: new Date() }).length;
  performance.mark('filter-end');
  performance.mark('key-start');
  const t0 = performance.now();
  type(input, text);
  await settled();
  const ms = performance.now() - t0;
  performance.mark('key-end');
  await frame();
  return { text, key: ms, rows: rows() };
}

async function library(rounds: number): Promise<{ keys: Array<{ text: string; key: number; rows: number }>; sink: number }> {
  await open();
  const input = host.querySelector<HTMLInputElement>('.ml-search input')!;
  const keys: Array<{ text: string; key: number; rows: number }> = [];
  for (let r = 0; r < rounds; r++) {
    for (const phrase of PHRASES) {
      for (let i = 1; i <= phrase.length; i++) keys.push(await key(input, phrase.slice(0, i)));
      for (let i = phrase.length - 1; i >= 0; i--) keys.push(await key(input, phrase.slice(0, i)));
    }
  }
  if (lines() !== MEETINGS + PROJECTS) throw new Error('the cleared search did not list every meeting');
  render(null, host);
  return { keys, sink };
}

Object.assign(window, { library, benchReady: true });
