// Runs inside Chromium: the Calendar view's month grid over generated plans
// (a tenth of the items on one day, half without a date, the rest spread over
// the months around today), timed from the call or the drop to the frame.
import { h, render } from 'preact';
import '@preact/signals';
import '../../web/styles/index.css';
import { todayLocal } from '../../web/foundation/dates';
import { defaultWorkCalendar } from '../../web/plan/calendar';
import { calendarDayOf, placeItems } from '../../web/plan/calendar-grid';
import { PlanCalendarView } from '../../web/plan/calendar-view';
import { dayIndexOf, formatDayIndex } from '../../web/plan/dates';
import type { PlanItem } from '../../web/plan/plan-item';
import { planItems } from '../../web/plan/plan-store';
import { benchHost } from '../bench-host';
import { seededRandom as random } from '../seeded-random';
import { frame, ready } from './frame-timing';
import { STATUSES } from './sample-words';

// The view opens on today's month; the crowded day is the 14th of it.
const TODAY = dayIndexOf(todayLocal())!;
const CROWDED = formatDayIndex(dayIndexOf(todayLocal().slice(0, 8) + '14')!);

function plan(n: number): PlanItem[] {
  const rnd = random(n);
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    const meta: PlanItem['meta'] = { status: STATUSES[i % 6], order: i };
    if (i < n / 10) meta.due = CROWDED;
    else if (i < n / 2) {
      const day = formatDayIndex(TODAY - 180 + Math.floor(rnd() * 360));
      // Due dates, start-and-duration spans and lone starts, as plans hold them.
      if (i % 3 === 0) meta.due = day;
      else if (i % 3 === 1) Object.assign(meta, { start: day, duration: 1 + Math.floor(rnd() * 10) });
      else meta.start = day;
    }
    items.push({ id: `t${i}`, type: 'task', title: `Item ${i} of the generated plan`, checked: false, line: 0, source: '', section: '', scope: 'project', project: 'Bench', meta });
  }
  return items;
}

const host = benchHost('position: relative; width: 1016px; height: 800px; display: flex; flex-direction: column');
const cal = defaultWorkCalendar();
const none = () => {};
/** The next frame's callback, once style and layout are done in it. */
const nextFrame = () =>
  new Promise<number>((r) =>
    requestAnimationFrame(() => {
      void document.body.offsetHeight;
      r(performance.now());
    }),
  );

// Writes never leave the page: each stays out, so no answer redraws anything.
globalThis.fetch = () => new Promise<Response>(() => {});

/** The view as the surface shows it: redrawn with the plan on every change. */
function Surface() {
  const all = planItems.value;
  return h(PlanCalendarView, { items: all, all, groupBy: 'status', cal, selection: new Set<string>(), onOpen: none, onSelect: none, onReorder: none });
}

const plans = new Map<number, PlanItem[]>();
const planOf = (n: number) => plans.get(n) ?? (plans.set(n, plan(n)), plans.get(n)!);

/** First paint of the month grid, from the call to the frame after it. */
async function firstPaint(n: number): Promise<number> {
  render(null, host);
  planItems.value = planOf(n);
  await frame();
  const t0 = performance.now();
  render(h(Surface, {}), host);
  await frame();
  return performance.now() - t0;
}

/** The floor: the same items bucketed by `calendarDayOf` once. */
async function floor(n: number): Promise<number> {
  const items = planOf(n);
  await frame();
  const t0 = performance.now();
  const byDay = new Map<string | undefined, PlanItem[]>();
  for (const item of items) {
    const day = calendarDayOf(item, cal);
    const list = byDay.get(day);
    if (list) list.push(item);
    else byDay.set(day, [item]);
  }
  return performance.now() - t0;
}

/** The view's placement of the same items. */
async function placement(n: number): Promise<number> {
  const items = planOf(n);
  await frame();
  const t0 = performance.now();
  placeItems(items, cal);
  return performance.now() - t0;
}

/** What the first paint drew: chips in the grid and in the tray, with the most any cell drew, and all elements. */
async function drawn(n: number): Promise<{ grid: number; tray: number; perCell: number; nodes: number }> {
  await firstPaint(n);
  let perCell = 0;
  for (const cell of host.querySelectorAll('.pc-cell')) perCell = Math.max(perCell, cell.querySelectorAll('.pc-chip').length);
  return {
    grid: host.querySelectorAll('.pc-grid .pc-chip').length,
    tray: host.querySelectorAll('.pc-tray .pc-chip').length,
    perCell,
    nodes: host.querySelectorAll('*').length,
  };
}

function dragEvent(type: string, data: DataTransfer): DragEvent {
  return new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data });
}

/**
 * Chips of the crowded day dropped on the days after it in turn: the drop
 * until its renders are done and laid out, and until the next frame.
 */
async function drops(n: number, count: number): Promise<{ times: number[]; framed: number[]; moved: number }> {
  await firstPaint(n);
  const times: number[] = [];
  const framed: number[] = [];
  for (let k = 0; k < count; k++) {
    const chip = host.querySelector(`.pc-cell[data-date="${CROWDED}"] .pc-chip`) as HTMLElement;
    const target = host.querySelector(`.pc-cell[data-date="${formatDayIndex(dayIndexOf(CROWDED)! + 1 + (k % 5))}"]`) as HTMLElement;
    const data = new DataTransfer();
    chip.dispatchEvent(dragEvent('dragstart', data));
    target.dispatchEvent(dragEvent('dragover', data));
    await ready();
    await frame();
    const t0 = performance.now();
    target.dispatchEvent(dragEvent('drop', data));
    await ready();
    times.push(performance.now() - t0);
    framed.push((await nextFrame()) - t0);
    chip.dispatchEvent(dragEvent('dragend', data));
    await frame();
  }
  const moved = planItems.peek().filter((i) => i.meta.due && i.meta.due !== CROWDED && Number(i.id.slice(1)) < n / 10).length;
  return { times, framed, moved };
}

Object.assign(window, { firstPaint, floor, placement, drawn, drops, benchReady: true });
