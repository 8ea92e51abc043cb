// Runs inside Chromium: the Gantt view over generated plans (dependencies,
// parents, spans of up to a year), timed from the call, the pointer move or
// the scroll to the frame drawn after it.
import { h, render } from 'preact';
import '../../web/styles/index.css';
import { defaultWorkCalendar } from '../../web/plan/calendar';
import { ganttScheduleRuns, PlanGanttView } from '../../web/plan/gantt-view';
import type { PlanItem } from '../../web/plan/plan-item';
import { planItems } from '../../web/plan/plan-store';
import { scheduleWithCriticalPath } from '../../web/plan/scheduler';
import { benchHost } from '../bench-host';
import { seededRandom as random } from '../seeded-random';
import { STATUSES } from './sample-words';

const DAY = 86_400_000;
const BASE = Date.UTC(2025, 0, 6) / DAY;
const dateText = (offset: number) => new Date((BASE + offset) * DAY).toISOString().slice(0, 10);
/** Items per parent: the parent, then its children. */
const FAMILY = 25;

/**
 * Every 25th item a parent of the 24 after it; leaves start within two years,
 * last up to a year of work days (most far less), half of them wait on one or
 * two of the 50 items before them, and a few are milestones.
 */
function plan(n: number): PlanItem[] {
  const rnd = random(n);
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    const head = i - (i % FAMILY);
    const meta: PlanItem['meta'] = { status: STATUSES[i % 6], order: i };
    if (i !== head) {
      meta.parent = `t${head}`;
      meta.start = dateText(Math.floor(rnd() * 730));
      meta.duration = 1 + Math.floor(rnd() * rnd() * 260);
      meta.progress = Math.floor(rnd() * 100);
      if (i % 97 === 0) meta.milestone = true;
      const deps: string[] = [];
      for (let k = 0; k < 2; k++) {
        const j = i - 1 - Math.floor(rnd() * 50);
        if (j > 0 && j % FAMILY !== 0 && rnd() < 0.35) deps.push(`t${j}`);
      }
      if (deps.length) meta.deps = deps;
    }
    items.push({ id: `t${i}`, type: i === head ? 'feature' : 'task', title: `Item ${i}`, checked: false, line: 0, source: '', section: '', scope: 'project', project: 'Bench', meta });
  }
  return items;
}

const host = benchHost('position: relative; width: 1200px; height: 800px; display: flex; flex-direction: column');
const cal = defaultWorkCalendar();
/** The frame after now: the next animation frame, then the task after its paint. */
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
/** Pending renders (Preact renders from a microtask), then style and layout, forced. */
async function ready(): Promise<void> {
  for (let i = 0; i < 4; i++) await Promise.resolve();
  void document.body.offsetHeight;
}

const plans = new Map<number, PlanItem[]>();
const planOf = (n: number) => plans.get(n) ?? (plans.set(n, plan(n)), plans.get(n)!);

async function mount(items: PlanItem[]): Promise<void> {
  render(
    h(PlanGanttView, {
      items, all: items, groupBy: 'status', cal, selection: new Set<string>(),
      onOpen: () => {}, onSelect: () => {}, onReorder: () => {},
    }),
    host,
  );
  await frame();
}

/** First paint at week zoom, from the call to the frame after it. */
async function firstPaint(n: number): Promise<number> {
  render(null, host);
  const items = planOf(n);
  planItems.value = items;
  await frame();
  const t0 = performance.now();
  await mount(items);
  return performance.now() - t0;
}

/** The floor: the schedule and critical path of the same plan in one pass. */
async function floor(n: number): Promise<number> {
  const items = planOf(n);
  await frame();
  const t0 = performance.now();
  scheduleWithCriticalPath(items, cal);
  return performance.now() - t0;
}

/** Elements drawn by the view once it has painted `n` items. */
async function nodes(n: number): Promise<number> {
  await firstPaint(n);
  return host.querySelectorAll('*').length;
}

const pointer = (type: string, clientX: number, clientY: number) =>
  new PointerEvent(type, { pointerId: 1, button: 0, buttons: type === 'pointerup' ? 0 : 1, clientX, clientY, bubbles: true, cancelable: true });

/** A bar dragged a day further with each of `moves` pointer moves: each move to its drawn frame, and the schedule runs meanwhile. */
async function drag(n: number, moves: number): Promise<{ times: number[]; runs: number; changed: number }> {
  await firstPaint(n);
  const bar = host.querySelector('.pg-bar') as HTMLElement;
  const box = bar.getBoundingClientRect();
  const y = box.top + box.height / 2;
  const x0 = box.left + 3;
  bar.dispatchEvent(pointer('pointerdown', x0, y));
  await ready();
  const before = ganttScheduleRuns();
  const changed = new Set<Element>();
  const watch = new MutationObserver((records) => {
    for (const r of records) {
      const el = r.target instanceof Element ? r.target : r.target.parentElement;
      const row = el?.closest('.pg-bar, .pg-diamond, .pg-lrow, .pg-unsched');
      changed.add(row ?? el!);
    }
  });
  watch.observe(host, { subtree: true, attributes: true, childList: true, characterData: true });
  const times: number[] = [];
  for (let k = 1; k <= moves; k++) {
    const t0 = performance.now();
    window.dispatchEvent(pointer('pointermove', x0 + k * 13, y));
    await ready();
    times.push(performance.now() - t0);
    await frame();
  }
  watch.disconnect();
  const runs = ganttScheduleRuns() - before;
  // Released with the pointer back where it was pressed: an open, no write.
  window.dispatchEvent(pointer('pointerup', x0, y));
  await ready();
  return { times, runs, changed: changed.size };
}

/**
 * The chart scrolled down by `step` pixels `steps` times: the frame's work
 * from the first of its callbacks until the rows are drawn and laid out, and
 * with the wait for the frame, from the scroll on.
 */
async function scroll(n: number, steps: number, step: number): Promise<{ times: number[]; framed: number[]; runs: number }> {
  await firstPaint(n);
  const body = host.querySelector('.pg-right-body') as HTMLElement;
  const before = ganttScheduleRuns();
  const times: number[] = [];
  const framed: number[] = [];
  for (let k = 1; k <= steps; k++) {
    let begun = 0;
    requestAnimationFrame(() => (begun = performance.now()));
    const t0 = performance.now();
    body.scrollTop = k * step;
    // The view's own frame task is asked for now, so it runs between the two of ours.
    body.dispatchEvent(new Event('scroll'));
    const end = await new Promise<number>((r) =>
      requestAnimationFrame(() => {
        void document.body.offsetHeight;
        r(performance.now());
      }),
    );
    times.push(end - begun);
    framed.push(end - t0);
    await frame();
  }
  return { times, framed, runs: ganttScheduleRuns() - before };
}

Object.assign(window, { firstPaint, floor, nodes, drag, scroll, benchReady: true });

