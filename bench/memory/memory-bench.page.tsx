// Runs inside Chromium: the Memory surface's Sessions timeline over generated
// sessions (90 days of realistic summaries), from the answer to the first
// paint, per search keystroke, and the detail of one long session; each next
// to its floor, taken in the same page from the same answer: the same
// summaries as a bare Preact list (no groups, dates or tags), filtered by a
// lower-case `includes`, and the same messages as bare text blocks.
import '../../web/styles/index.css';
import { signal } from '@preact/signals';
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { apiGet } from '../../web/foundation/api';
import { endpoints } from '../../web/foundation/endpoints';
import type { SessionRecord } from '../../web/foundation/loaders';
import { MemorySurface } from '../../web/memory/memory-surface';
import { benchHost } from '../bench-host';
import { seededRandom } from '../seeded-random';
import { answers, dropHeld, heldRequest, keystroke, paintedWhen, typedThenDeleted } from './stub-service';

answers.set('/api/mobile/me', JSON.stringify({ user_id: 'usr_bench', name: 'Bench User' }));

const host = benchHost('position: relative; width: 1100px; height: 800px; display: flex; flex-direction: column');

const VERBS = ['Drafted', 'Reviewed', 'Planned', 'Summarised', 'Compared', 'Outlined', 'Checked', 'Rewrote', 'Prepared', 'Answered'];
const THINGS = [
  'the launch brief for the spring campaign', 'vendor quotes for the field survey', 'the Q3 budget and its open questions',
  'interview notes from the design review', 'the onboarding checklist for new hires', 'risks in the Atlas release plan',
  'the retro of last week’s incident', 'pricing options for the partner tier', 'the board deck’s first section',
  'customer feedback on the mobile app', 'the hiring plan for the data team', 'the migration runbook and its rollback',
];
const TAILS = [
  'and listed the next steps', 'with three follow-ups for Mira', 'against the notes from Tuesday', 'before the client call',
  'and flagged two blockers', 'citing planner/launch.md', 'for the weekly sync', 'and filed the decisions', '',
];
const AGENTS = ['lyrvan', 'researcher', 'planner', 'scribe'];
const PROJECTS = ['atlas-launch', 'field_survey', 'q3-budget', 'hiring', ''];

/** `n` sessions over the last 90 days, in no particular order, as the service's JSON text. */
function sessionsAnswer(n: number): string {
  const rnd = seededRandom(n);
  const now = Date.now();
  const sessions: SessionRecord[] = [];
  for (let i = 0; i < n; i++) {
    const start = now - Math.floor(rnd() * 90 * 864e5);
    const tail = TAILS[Math.floor(rnd() * TAILS.length)];
    const s: SessionRecord = {
      id: `ses_${i.toString(36)}_${Math.floor(rnd() * 1e6).toString(36)}`,
      started_at: new Date(start).toISOString(),
      last_activity_at: new Date(start + Math.floor(rnd() * 3 * 36e5)).toISOString(),
      message_count: 1 + Math.floor(rnd() * 40),
      summary: `${VERBS[Math.floor(rnd() * VERBS.length)]} ${THINGS[Math.floor(rnd() * THINGS.length)]}${tail ? ' ' + tail : ''}`,
      agent_id: AGENTS[Math.floor(rnd() * AGENTS.length)],
      user: 'usr_bench',
    };
    const project = PROJECTS[Math.floor(rnd() * PROJECTS.length)];
    if (project) s.project = project;
    if (i % 13 === 0) s.rollup = 'day';
    sessions.push(s);
  }
  return JSON.stringify({ sessions });
}

const PARAGRAPHS = [
  'We went through the **launch brief** and agreed the scope: the spring campaign opens on the 14th, with the partner tier priced after the pilot. ',
  'Open questions stay in `notes/open-questions.md`; the numbers come from reports/q3-budget.xlsx and the survey export survey/results.csv. ',
  'Mira asked for a shorter first section, so the deck now leads with the three outcomes and keeps the detail in the appendix. ',
  'The rollback in the migration runbook was checked against staging; it takes about twelve minutes and loses nothing written after the cut. ',
];

/** One message of about 2 KB: paragraphs, a list, a code block, file names. */
function messageText(i: number): string {
  let s = `## Step ${i + 1}\n\n`;
  let k = i;
  while (s.length < 1_600) s += PARAGRAPHS[k++ % PARAGRAPHS.length] + (k % 3 === 0 ? '\n\n' : '');
  s += '\n\n- follow up with the vendor\n- update planner/launch.md\n- [ ] confirm the budget line\n\n```\nstatus: draft\nowner: mira\n```\n\n';
  while (s.length < 2_048) s += 'More words about the plan and its next steps. ';
  return s.slice(0, 2_048);
}

function detailAnswer(n: number): string {
  const now = Date.now();
  const messages = [];
  for (let i = 0; i < n; i++) {
    messages.push({ role: i % 2 ? 'assistant' : 'user', text: messageText(i), ts: new Date(now - (n - i) * 60_000).toISOString() });
  }
  return JSON.stringify({ messages });
}

const sessionsText = new Map<number, string>();
const answerFor = (n: number) => sessionsText.get(n) ?? (sessionsText.set(n, sessionsAnswer(n)), sessionsText.get(n)!);

const floorSearch = signal('');

/** The floor: the same answer through the same client, its summaries as bare rows in one scrolled column. */
function BareList() {
  const [sessions, setSessions] = useState<SessionRecord[] | null>(null);
  useEffect(() => {
    void apiGet<{ sessions: SessionRecord[] }>(endpoints.sessions).then((a) => setSessions(a.sessions));
  }, []);
  const q = floorSearch.value.trim().toLowerCase();
  const list = sessions ? (q ? sessions.filter((s) => String(s.summary).toLowerCase().includes(q)) : sessions) : [];
  return (
    <div style="display: flex; flex-direction: column; flex: 1; min-height: 0">
      <input class="bare-search" onInput={(e) => (floorSearch.value = (e.currentTarget as HTMLInputElement).value)} />
      <div style="overflow: auto; flex: 1">
        {list.map((s) => (
          <div key={s.id} class="bare-row">
            {s.summary}
          </div>
        ))}
      </div>
    </div>
  );
}

const rows = (selector: string) => host.querySelectorAll(selector).length;

/** Mounts the surface or the floor over `n` sessions: the time from handing over the answer to the paint of its first rows. */
async function firstPaint(n: number, floor: boolean): Promise<number> {
  render(null, host);
  dropHeld();
  floorSearch.value = '';
  const text = answerFor(n);
  await paintedWhen(() => true);
  render(floor ? <BareList /> : <MemorySurface />, host);
  const request = await heldRequest((p) => p === '/api/mobile/sessions');
  await paintedWhen(() => true);
  const mark = floor ? 'floor' : 'paint';
  performance.mark(`${mark}-start`);
  const t0 = performance.now();
  request.release(text);
  const t1 = await paintedWhen(() => rows(floor ? '.bare-row' : '.w3-tl-node') > 0);
  performance.mark(`${mark}-end`);
  return t1 - t0;
}

/** Keystrokes into the surface's search (or the floor's) over `n` sessions, `rounds` times over `typed`. */
async function search(n: number, floor: boolean, typed: string, rounds: number): Promise<{ ms: number[]; fewest: number }> {
  await firstPaint(n, floor);
  const field = host.querySelector(floor ? '.bare-search' : '.w3-mem__search input') as HTMLInputElement;
  const ms: number[] = [];
  let fewest = Infinity;
  for (let r = 0; r < rounds; r++) {
    for (const value of typedThenDeleted(typed)) {
      ms.push(await keystroke(field, value, floor ? 'floorkey' : 'key'));
      fewest = Math.min(fewest, rows(floor ? '.bare-row' : '.w3-tl-node'));
    }
  }
  return { ms, fewest };
}

const detailText = new Map<number, string>();

/**
 * The detail of a session of `count` messages: the time from handing over its
 * messages to their paint, rich (markdown rendered) or raw; `floor` draws the
 * same texts as bare text blocks in the same place instead.
 */
async function detail(count: number, mode: 'rich' | 'markdown' | 'floor'): Promise<number> {
  const text = detailText.get(count) ?? (detailText.set(count, detailAnswer(count)), detailText.get(count)!);
  localStorage.setItem('lyrvan.sessions.viewmode', mode === 'markdown' ? 'markdown' : 'rich');
  render(null, host);
  dropHeld();
  await paintedWhen(() => true);
  if (mode === 'floor') {
    render(<BareMessages />, host);
  } else {
    render(<MemorySurface />, host);
    (await heldRequest((p) => p === '/api/mobile/sessions')).release(answerFor(200));
    await paintedWhen(() => rows('.w3-tl-node') > 0);
    // Markdown or rich: the choice the surface keeps.
    const tab = [...host.querySelectorAll<HTMLButtonElement>('.w3-ses__dhead [role="tab"]')].find((b) => b.textContent === (mode === 'markdown' ? 'Markdown' : 'Rich'));
    tab?.click();
  }
  const request = await heldRequest((p) => p.startsWith('/api/mobile/sessions/'));
  await paintedWhen(() => true);
  const mark = `detail${mode}`;
  performance.mark(`${mark}-start`);
  const t0 = performance.now();
  request.release(text);
  const t1 = await paintedWhen(() => rows(mode === 'floor' ? '.bare-msg' : '.w3-msg') >= count);
  performance.mark(`${mark}-end`);
  return t1 - t0;
}

/** The floor of the detail: the same answer through the same client, each text in a bare block. */
function BareMessages() {
  const [messages, setMessages] = useState<{ text: string }[] | null>(null);
  useEffect(() => {
    void apiGet<{ messages: { text: string }[] }>(endpoints.session('bench')).then((a) => setMessages(a.messages));
  }, []);
  return (
    <div style="overflow: auto; flex: 1">
      {(messages ?? []).map((m, i) => (
        <div key={i} class="bare-msg" style="white-space: pre-wrap">
          {m.text}
        </div>
      ))}
    </div>
  );
}

Object.assign(window, { benches: { firstPaint, search, detail }, benchReady: true });
