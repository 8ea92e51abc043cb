// Runs inside Chromium: the Table and Board views over generated plans, timed
// from the call (or the edit) to the frame after it. Writes are answered at
// once by a page fetch that accepts everything.
import { h, render } from 'preact';
import '../../web/styles/index.css';
import { PlanBoardView } from '../../web/plan/board-view';
import { defaultWorkCalendar } from '../../web/plan/calendar';
import type { PlanItem } from '../../web/plan/plan-item';
import { planItems, updatePlanMeta } from '../../web/plan/plan-store';
import { PlanTableView } from '../../web/plan/table-view';
import type { PlanViewProps } from '../../web/plan/view-helpers';
import { benchHost } from '../bench-host';
import { FloorRows, frame, ready } from './frame-timing';
import { seededRandom } from '../seeded-random';
import { STATUSES, PRIORITIES, WORDS, NOUNS } from './sample-words';

localStorage.setItem('lyrvan.api.base', location.origin);
window.fetch = (async () => new Response('{"ok":true}', { status: 200, headers: { 'Content-Type': 'application/json' } })) as typeof fetch;


function plan(n: number): PlanItem[] {
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    items.push({
      id: `t${i}`, type: i % 17 === 0 ? 'feature' : i % 23 === 0 ? 'risk' : 'task', title: `${WORDS[i % 10]} the ${NOUNS[(i * 7) % 10]} ${i}`,
      checked: i % 11 === 0, line: i + 1, source: 'notes/plan.md', section: '', scope: 'project', project: `Project ${i % 5}`,
      meta: {
        status: STATUSES[i % 6], priority: PRIORITIES[i % 4], order: i, assignee: i % 3 ? 'Mira Halden' : undefined,
        start: i % 2 ? `2026-0${1 + (i % 9)}-0${1 + (i % 8)}` : undefined, duration: i % 4 ? 1 + (i % 7) : undefined,
        due: i % 3 === 0 ? `2026-0${1 + (i % 9)}-1${i % 10}` : undefined, tags: i % 4 ? ['ops', 'q3'] : [],
        progress: i % 5 ? (i * 7) % 100 : undefined, parent: i % 13 === 1 ? `t${i - 1}` : undefined,
      },
    });
  }
  return items;
}

const host = benchHost('position: relative; width: 1016px; height: 800px; display: flex; flex-direction: column');
type Kind = 'floor' | 'table' | 'board';
const VIEWS = { table: PlanTableView, board: PlanBoardView };
const cal = defaultWorkCalendar();
const selection = new Set<string>();
const noop = () => {};

/** The view over the store's list, as the surface hands it: a new list on every edit. */
function Live({ kind }: { kind: 'table' | 'board' }) {
  const items = planItems.value;
  const props: PlanViewProps = { items, all: items, groupBy: 'status', cal, selection, onOpen: noop, onSelect: noop, onReorder: noop };
  return h(VIEWS[kind], props);
}

async function firstPaint(n: number, kind: Kind): Promise<number> {
  render(null, host);
  await frame();
  const items = plan(n);
  planItems.value = items;
  const t0 = performance.now();
  render(kind === 'floor' ? h(FloorRows, { items }) : h(Live, { kind }), host);
  await frame();
  return performance.now() - t0;
}

interface EditRun {
  times: number[];
  framed: number[];
  /** Rows or cards whose DOM changed, per edit. */
  changed: number[];
}

/**
 * Edits of items on screen, one at a time: the Table's duration, the Board's
 * priority (the card stays in its column), or with `moving` the Board's
 * status (the card changes columns).
 */
async function edits(n: number, kind: 'table' | 'board', count: number, moving = false): Promise<EditRun> {
  await firstPaint(n, kind);
  const random = seededRandom(7);
  const selector = kind === 'table' ? '.pt-row' : '.pb-card';
  const run: EditRun = { times: [], framed: [], changed: [] };
  for (let i = 0; i < count; i++) {
    const shown = [...host.querySelectorAll<HTMLElement>(selector)];
    const id = shown[Math.floor(random() * shown.length)].dataset.id!;
    const item = planItems.peek().find((it) => it.id === id)!;
    const patch =
      kind === 'table'
        ? { duration: ((item.meta.duration ?? 0) % 9) + 1 }
        : moving
          ? { status: STATUSES[(STATUSES.indexOf(item.meta.status ?? 'todo') + 1) % 6] }
          : { priority: PRIORITIES[(PRIORITIES.indexOf(item.meta.priority ?? 'normal') + 1) % 4] };
    const changed = new Set<Element>();
    const watch = new MutationObserver((records) => {
      for (const r of records) {
        const el = r.target instanceof Element ? r.target : r.target.parentElement;
        const owner = el?.closest(selector);
        if (owner) changed.add(owner);
        for (const node of r.addedNodes) if (node instanceof Element && node.matches(selector)) changed.add(node);
      }
    });
    watch.observe(host, { subtree: true, attributes: true, childList: true, characterData: true });
    const t0 = performance.now();
    void updatePlanMeta(id, patch);
    await ready();
    run.times.push(performance.now() - t0);
    await frame();
    run.framed.push(performance.now() - t0);
    watch.takeRecords();
    watch.disconnect();
    run.changed.push(changed.size);
    // Let the write settle before the next edit.
    await frame();
  }
  render(null, host);
  return run;
}

Object.assign(window, { firstPaint, edits, benchReady: true });
