// The plan store's edits on large plans, in Node with a page fetch that
// answers every write at once.
//
//   npx vite-node bench/plan/store.bench.ts
//
// One `updatePlanMeta` on 10,000 and 50,000 items: the synchronous time until
// `planItems` shows the edit (its subscriber runs), next to the floor of
// replacing one record in a copy of the list, timed in the same run. Target:
// at most 1.5 times the floor. The whole synchronous call, which also queues
// the write, is printed beside it.
//
// `reorderPlanItems` of 1,000 ids in 10,000 items and of 10,000 ids in 50,000:
// its time, how often `planItems` notifies (target: once per reorder) and the
// PUTs sent (target: exactly the items whose order changed). Target: the larger
// at most 15 times the smaller (a list copy per id would be about 50 times).
// Missed targets are printed, not fatal; wrong counts end the run with status 1.

import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { signal } from '@preact/signals';
import type { PlanItem } from '../../web/plan/plan-item';

let puts = 0;
globalThis.fetch = (async (_url: string, init?: RequestInit) => {
  if (init?.method === 'PUT') puts++;
  return new Response('{"ok":true}', { status: 200 });
}) as typeof fetch;

const store = await import('../../web/plan/plan-store');

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const drain = async () => {
  for (let i = 0; i < 50 && store.pendingMetaWrites.peek().size > 0; i++) await new Promise((r) => setTimeout(r, 0));
  while (store.pendingMetaWrites.peek().size > 0) await new Promise((r) => setTimeout(r, 1));
};

function plan(n: number): PlanItem[] {
  const items: PlanItem[] = [];
  for (let i = 0; i < n; i++) {
    items.push({
      id: `t${i}`, type: 'task', title: `Task ${i}`, checked: false, line: i + 1, source: 'notes/plan.md', section: '',
      scope: 'project', project: `P${i % 7}`,
      meta: { status: 'todo', order: i, due: '2026-03-02', tags: i % 3 ? ['a'] : [], assignee: 'Mira' },
    });
  }
  return items;
}

interface EditFigure {
  items: number;
  shownUs: number;
  callUs: number;
  floorUs: number;
  signalFloorUs: number;
  ratio: number;
}

async function oneEdit(n: number): Promise<EditFigure> {
  const base = plan(n);
  const ROUNDS = 301;
  const shownTimes: number[] = [];
  const callTimes: number[] = [];
  const floor: number[] = [];
  const signalFloor: number[] = [];
  const bare = signal<readonly PlanItem[]>(base);
  let bareAt = 0;
  const stopBare = bare.subscribe(() => (bareAt = performance.now()));
  store.planItems.value = base;
  store.planItemById(base[0].id); // the index a load builds
  let shownAt = 0;
  const stop = store.planItems.subscribe(() => (shownAt = performance.now()));
  let floorList: PlanItem[] = base;
  for (let r = -20; r < ROUNDS; r++) {
    const i = (r * 7919 + 13) % n;
    const id = `t${Math.abs(i)}`;
    const status = r % 2 ? 'review' : 'todo';

    let t0 = performance.now();
    void store.updatePlanMeta(id, { status });
    const e = performance.now() - t0;
    const s = shownAt - t0;
    if (store.planItems.value[Math.abs(i)].meta.status !== status) throw new Error('edit not shown');

    // Floor: replace one record in a copy of the list.
    t0 = performance.now();
    const copy = floorList.slice();
    const at = Math.abs(i);
    copy[at] = { ...copy[at], meta: { ...copy[at].meta, status } };
    floorList = copy;
    const f = performance.now() - t0;

    // The same, published to a signal with one subscriber.
    t0 = performance.now();
    const copy2 = floorList.slice();
    copy2[at] = { ...copy2[at], meta: { ...copy2[at].meta, status } };
    bare.value = copy2;
    const g = bareAt - t0;

    if (r >= 0) {
      shownTimes.push(s);
      callTimes.push(e);
      floor.push(f);
      signalFloor.push(g);
    }
    if (r % 25 === 0) await drain();
  }
  stop();
  stopBare();
  await drain();
  const shownUs = median(shownTimes) * 1000;
  const floorUs = median(floor) * 1000;
  return { items: n, shownUs, callUs: median(callTimes) * 1000, floorUs, signalFloorUs: median(signalFloor) * 1000, ratio: shownUs / floorUs };
}

interface ReorderFigure {
  items: number;
  ids: number;
  ms: number;
  notifications: number;
  puts: number;
  changed: number;
}

async function reorder(n: number, k: number): Promise<ReorderFigure> {
  const times: number[] = [];
  let last: ReorderFigure | null = null;
  for (let run = -1; run < 5; run++) {
    const items = plan(n);
    store.planItems.value = items;
    store.planItemById(items[0].id);
    // The first k items in a new order: each pair of neighbours swapped.
    const ids = items.slice(0, k).map((it) => it.id);
    for (let i = 0; i + 1 < ids.length; i += 2) [ids[i], ids[i + 1]] = [ids[i + 1], ids[i]];
    const changed = ids.filter((id, p) => store.planItemById(id)!.meta.order !== p).length;
    let notifications = 0;
    const stop = store.planItems.subscribe(() => notifications++);
    notifications = 0;
    puts = 0;
    const t0 = performance.now();
    store.reorderPlanItems(ids);
    const ms = performance.now() - t0;
    stop();
    await drain();
    if (puts !== changed) throw new Error(`reorder sent ${puts} PUTs for ${changed} changed items`);
    if (run >= 0) times.push(ms);
    last = { items: n, ids: k, ms, notifications, puts, changed };
  }
  return { ...last!, ms: median(times) };
}

const edits = [await oneEdit(10_000), await oneEdit(50_000)];
const reorders = [await reorder(10_000, 1_000), await reorder(50_000, 10_000)];

for (const e of edits) {
  console.log(
    `updatePlanMeta, ${e.items} items: ${e.shownUs.toFixed(1)} µs until planItems shows the edit (whole call ${e.callUs.toFixed(1)} µs); ` +
      `floor (one record replaced in a list copy) ${e.floorUs.toFixed(1)} µs, with a signal publish ${e.signalFloorUs.toFixed(1)} µs; ×${e.ratio.toFixed(2)} (target ≤ ×1.5: ${e.ratio <= 1.5 ? 'met' : 'NOT met'})`,
  );
}
for (const r of reorders) {
  console.log(`reorderPlanItems of ${r.ids} ids in ${r.items} items: ${r.ms.toFixed(2)} ms, ${r.notifications} notification(s), ${r.puts} PUTs (${r.changed} changed)`);
}
const growth = reorders[1].ms / reorders[0].ms;
console.log(`reorder growth: ×${growth.toFixed(1)} (target ≤ ×15: ${growth <= 15 ? 'met' : 'NOT met'}); notifications once per reorder: ${reorders.every((r) => r.notifications === 1) ? 'met' : 'NOT met'}`);

const root = new URL('../../', import.meta.url).pathname;
mkdirSync(`${root}bench/results`, { recursive: true });
writeFileSync(`${root}bench/results/plan-store.json`, JSON.stringify({ edits, reorders, growth }, null, 2));
