// Runs inside Chromium: the List view and the task drawer over generated
// plans, timed from the call (or the key, or the click) to the frame after it.
import { h, render } from 'preact';
import '../../web/styles/index.css';
import { defaultWorkCalendar } from '../../web/plan/calendar';
import { PlanListView } from '../../web/plan/list-view';
import type { PlanItem } from '../../web/plan/plan-item';
import { planItems } from '../../web/plan/plan-store';
import { TaskDrawer } from '../../web/plan/task-drawer';
import { benchHost } from '../bench-host';
import { FloorRows, frame, ready } from './frame-timing';
import { STATUSES, PRIORITIES, WORDS, NOUNS } from './sample-words';


function plan(n: number): PlanItem[] {
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    items.push({
      id: `t${i}`, type: i % 17 === 0 ? 'feature' : 'task', title: `${WORDS[i % 10]} the ${NOUNS[(i * 7) % 10]} ${i}`,
      checked: i % 11 === 0, line: i + 1, source: 'notes/plan.md', section: '', scope: 'project', project: `Project ${i % 5}`,
      meta: {
        status: STATUSES[i % 6], priority: PRIORITIES[i % 4], order: i, assignee: i % 3 ? 'Mira Halden' : undefined,
        due: `2026-0${1 + (i % 9)}-1${i % 10}`, tags: i % 4 ? ['ops', 'q3'] : [], description: i % 5 === 0 ? 'Some words about it' : undefined,
      },
    });
  }
  return items;
}

const host = benchHost('position: relative; width: 1016px; height: 800px; display: flex; flex-direction: column');
async function firstPaint(n: number, floor: boolean): Promise<number> {
  render(null, host);
  await frame();
  const items = plan(n);
  planItems.value = items;
  const t0 = performance.now();
  if (floor) render(h(FloorRows, { items }), host);
  else
    render(
      h(PlanListView, {
        items, all: items, groupBy: 'status', cal: defaultWorkCalendar(), selection: new Set<string>(),
        onOpen: () => {}, onSelect: () => {}, onReorder: () => {},
      }),
      host,
    );
  await frame();
  return performance.now() - t0;
}

/** j steps through a list of `n` items: keydown to the frame after, and the rows whose DOM changed per step. */
async function jSteps(n: number, steps: number): Promise<{ times: number[]; framed: number[]; changedRows: number[] }> {
  await firstPaint(n, false);
  const root = host.querySelector('.pl-root') as HTMLElement;
  root.focus();
  const times: number[] = [];
  const framed: number[] = [];
  const changedRows: number[] = [];
  for (let i = 0; i < steps; i++) {
    const changed = new Set<Element>();
    const watch = new MutationObserver((records) => {
      for (const r of records) {
        const row = (r.target as Element).closest?.('.pl-row') ?? (r.target.parentElement?.closest('.pl-row') ?? null);
        if (row) changed.add(row);
      }
    });
    watch.observe(root, { subtree: true, attributes: true, childList: true, characterData: true });
    const t0 = performance.now();
    root.dispatchEvent(new KeyboardEvent('keydown', { key: 'j', bubbles: true, cancelable: true }));
    await ready();
    times.push(performance.now() - t0);
    await frame();
    framed.push(performance.now() - t0);
    watch.takeRecords().forEach(() => {});
    watch.disconnect();
    changedRows.push(changed.size);
  }
  return { times, framed, changedRows };
}

/** The Dependencies picker of a drawer over `n` items: click to frame, then each key typed into its filter. */
async function picker(n: number, typed: string): Promise<{ openMs: number; openFramedMs: number; keyMs: number[]; keyFramedMs: number[]; shown: number }> {
  render(null, host);
  await frame();
  const items = plan(n);
  planItems.value = items;
  render(h(TaskDrawer, { item: items[0], onClose: () => {} }), host);
  await frame();
  const chip = [...host.querySelectorAll('.pd-field')].find((f) => f.querySelector('.pd-label')?.textContent === 'Dependencies')!.querySelector('button')!;
  let t0 = performance.now();
  chip.click();
  await ready();
  const openMs = performance.now() - t0;
  await frame();
  const openFramedMs = performance.now() - t0;
  const input = host.querySelector('.pd-filter') as HTMLInputElement;
  const keyMs: number[] = [];
  const keyFramedMs: number[] = [];
  for (let i = 1; i <= typed.length; i++) {
    t0 = performance.now();
    input.value = typed.slice(0, i);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await ready();
    keyMs.push(performance.now() - t0);
    await frame();
    keyFramedMs.push(performance.now() - t0);
  }
  const shown = host.querySelectorAll('.pd-cand').length;
  render(null, host);
  return { openMs, openFramedMs, keyMs, keyFramedMs, shown };
}

Object.assign(window, { firstPaint, jSteps, picker, benchReady: true });
