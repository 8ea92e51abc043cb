// Runs inside Chromium: the Plan screen with its List over generated plans.
// A search keystroke is timed from the input to the frame after it, beside a
// lower-case `includes` pass over the titles and the surface's own filter and
// sort; Auto-schedule's writes to the local service are timed beside the same
// PUTs sent one after another through `putJson`, with the longest frame seen.
import { h, render } from 'preact';
import '../../web/styles/index.css';
import { toastText } from '../../web/foundation/toast';
import { defaultWorkCalendar } from '../../web/plan/calendar';
import type { PlanItem } from '../../web/plan/plan-item';
import { planEndpoints, planItems, planLoading, putJson } from '../../web/plan/plan-store';
import { PlanSurface } from '../../web/plan/plan-surface';
import { filterPlan, noFilters, sortPlan } from '../../web/plan/surface-logic';
import { benchHost } from '../bench-host';
import { seededRandom as random } from '../seeded-random';
import { STATUSES, PRIORITIES, WORDS, NOUNS } from './sample-words';


/** A plan of `n` items: statuses, priorities, tags, projects, and due dates or starts with durations on most. */
export function plan(n: number): PlanItem[] {
  const rnd = random(n);
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    const meta: PlanItem['meta'] = { status: STATUSES[i % 6], priority: PRIORITIES[i % 4], order: i, tags: i % 4 ? [`tag${i % 9}`] : [] };
    const day = 1 + Math.floor(rnd() * 27);
    if (i % 3 === 0) meta.due = `2026-0${1 + (i % 9)}-${String(day).padStart(2, '0')}`;
    else if (i % 3 === 1) Object.assign(meta, { start: `2026-0${1 + (i % 9)}-${String(day).padStart(2, '0')}`, duration: 1 + (i % 5) });
    items.push({
      id: `t${i}`, type: i % 17 === 0 ? 'feature' : 'task', title: `${WORDS[i % 10]} the ${NOUNS[(i * 7) % 10]} ${i}`,
      checked: i % 11 === 0, line: i + 1, source: 'notes/plan.md', section: '', scope: 'project', project: `Project ${i % 5}`, meta,
    });
  }
  return items;
}

const host = benchHost('position: relative; width: 1016px; height: 860px');
/** The frame after now: the next animation frame, then the task after its paint. */
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

async function mount(items: PlanItem[]): Promise<HTMLInputElement> {
  render(null, host);
  planItems.value = items;
  await frame();
  render(h(PlanSurface, {}), host);
  // The surface loads the plan when it mounts; its answer is awaited.
  await frame();
  while (planLoading.peek()) await frame();
  await frame();
  return host.querySelector('.ps-search-input') as HTMLInputElement;
}

/**
 * Types `text` into the search one character at a time, then deletes it, each
 * change timed from the input event to the frame after it. Beside each, in the
 * same turn: one lower-case `includes` pass over the titles, and the surface's
 * filter of its sorted list for the same text.
 */
async function keystrokes(n: number, text: string, rounds: number): Promise<{ key: number[]; floor: number[]; filter: number[]; sortMs: number }> {
  const items = plan(n);
  const field = await mount(items);
  const titles = items.map((i) => i.title);
  const cal = defaultWorkCalendar();
  let t0 = performance.now();
  const sorted = sortPlan(items, 'due', cal);
  const sortMs = performance.now() - t0;
  const key: number[] = [];
  const floor: number[] = [];
  const filter: number[] = [];
  let sink = 0;
  const steps: string[] = [];
  for (let i = 1; i <= text.length; i++) steps.push(text.slice(0, i));
  for (let i = text.length - 1; i >= 0; i--) steps.push(text.slice(0, i));
  for (let r = 0; r < rounds; r++) {
    for (const value of steps) {
      const q = value.toLowerCase();
      t0 = performance.now();
      let hits = 0;
      for (const title of titles) if (title.toLowerCase().includes(q)) hits++;
      floor.push(performance.now() - t0);
      t0 = performance.now();
      sink += filterPlan(sorted, { ...noFilters, search: value }, 'all').length + hits;
      filter.push(performance.now() - t0);
      t0 = performance.now();
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await frame();
      key.push(performance.now() - t0);
    }
  }
  if (sink < 0) console.log(sink);
  render(null, host);
  return { key, floor, filter, sortMs };
}

/** Items due on Saturdays with no start: Auto-schedule writes each. */
function unscheduled(n: number): PlanItem[] {
  return plan(n).map((item, i) => ({ ...item, meta: { status: 'todo', due: i % 2 ? '2026-03-07' : '2026-03-14' } }));
}

/** Every frame gap from now until `stop`, the longest answered. */
function watchFrames(): { stop(): number } {
  let last = performance.now();
  let longest = 0;
  let id = requestAnimationFrame(function tick(now) {
    longest = Math.max(longest, now - last);
    last = now;
    id = requestAnimationFrame(tick);
  });
  return {
    stop() {
      cancelAnimationFrame(id);
      return Math.max(longest, performance.now() - last);
    },
  };
}

/** Auto-schedule over `n` unscheduled items, from the menu press to its toast; and the bodies it wrote. */
async function autoSchedule(n: number): Promise<{ ms: number; longestFrame: number; toast: string }> {
  await mount(unscheduled(n));
  toastText.value = '';
  (host.querySelector('.ps-menubtn[data-menu="ai"]') as HTMLButtonElement).click();
  await frame();
  const entry = [...host.querySelectorAll('.ps-menu-item')].find((b) => b.textContent?.includes('Auto-schedule')) as HTMLButtonElement;
  const frames = watchFrames();
  const t0 = performance.now();
  entry.click();
  await new Promise<void>((done) => {
    const stop = toastText.subscribe((t) => {
      if (t.startsWith('Scheduled') || t.startsWith('Everything') || t.startsWith("Couldn't")) {
        queueMicrotask(() => stop());
        done();
      }
    });
  });
  const ms = performance.now() - t0;
  const longestFrame = frames.stop();
  const toast = toastText.peek();
  render(null, host);
  return { ms, longestFrame, toast };
}

/** The same writes as one `putJson` after another. */
async function sequentialPuts(bodies: unknown[]): Promise<{ ms: number; longestFrame: number }> {
  const frames = watchFrames();
  const t0 = performance.now();
  for (const body of bodies) await putJson(planEndpoints.planMeta, body);
  return { ms: performance.now() - t0, longestFrame: frames.stop() };
}

Object.assign(window, { keystrokes, autoSchedule, sequentialPuts, unscheduledPlan: unscheduled, benchReady: true });
