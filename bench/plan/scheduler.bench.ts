// Scheduling and critical path over large plans, each result checked against
// the independent work-day reference on every timed run.
//
//   npx vite-node bench/plan/scheduler.bench.ts
//
// Two ways are timed: schedulePlan followed by findCriticalPath, and
// scheduleWithCriticalPath, which the views that show both use. Targets:
// 50,000 items under 300 ms, the 10,000-deep parent chain under 100 ms, and
// time at 50,000 at most 6 times the time at 10,000. A missed target is
// printed, not fatal; a result that differs from the reference ends the run
// with status 1.

import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

import type { SchedulableItem } from '../../web/plan/plan-item';
import { findCriticalPath, schedulePlan, scheduleWithCriticalPath, type Schedule } from '../../web/plan/scheduler';
import { referenceSchedule, type ReferenceResult } from '../../web/plan/scheduler.reference';
import { seededRandom } from '../seeded-random';

const CALENDAR = { workdays: [1, 2, 3, 4, 5], holidays: [] as string[] };
const DAY = 86_400_000;
const BASE = Date.UTC(2000, 0, 3) / DAY;
const dateText = (offset: number) => new Date((BASE + offset) * DAY).toISOString().slice(0, 10);

type Meta = { start?: string; due?: string; duration?: number; deps?: string[]; parent?: string };

/**
 * Items over forty years with spans of up to four years, up to three
 * dependencies on items made earlier, a fifth of them under a parent; then
 * shuffled, so the list order is not the dependency order, and passed
 * through JSON as the page receives a plan (which also lays the records out
 * in memory in list order, as parsing an answer does).
 */
function randomPlan(n: number, seed: number): SchedulableItem[] {
  const rnd = seededRandom(seed);
  const pick = (i: number) => `t${Math.floor(rnd() * i)}`;
  const items: SchedulableItem[] = [];
  for (let i = 0; i < n; i++) {
    const meta: Meta = {};
    const form = rnd();
    const long = rnd() < 0.3;
    const duration = long ? 60 + Math.floor(rnd() * 1000) : 1 + Math.floor(rnd() * 20);
    if (form < 0.5) {
      meta.start = dateText(Math.floor(rnd() * 14_600));
      meta.duration = duration;
    } else if (form < 0.65) {
      const start = Math.floor(rnd() * 14_600);
      meta.start = dateText(start);
      meta.due = dateText(start + Math.floor(rnd() * (long ? 1400 : 30)));
    } else if (form < 0.8) {
      meta.due = dateText(Math.floor(rnd() * 14_600));
      meta.duration = duration;
    } else if (form < 0.9) {
      meta.duration = duration; // placed only through its dependencies
    }
    if (i > 0) {
      const deps = Math.floor(rnd() * 4);
      if (deps > 0) meta.deps = Array.from({ length: deps }, () => pick(i));
      if (rnd() < 0.2) meta.parent = pick(i);
    }
    items.push({ id: `t${i}`, meta });
  }
  for (let i = items.length - 1; i > 0; i--) {
    const j = Math.floor(rnd() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
  return JSON.parse(JSON.stringify(items)) as SchedulableItem[];
}

/** A chain of parents `depth` deep, each level with one dated leaf, listed from the bottom up. */
function parentChain(depth: number, seed: number): SchedulableItem[] {
  const rnd = seededRandom(seed);
  const items: SchedulableItem[] = [];
  for (let i = depth - 1; i >= 0; i--) {
    items.push({ id: `c${i}`, meta: i > 0 ? { parent: `c${i - 1}` } : {} });
    items.push({ id: `l${i}`, meta: { parent: `c${i}`, start: dateText(Math.floor(rnd() * 14_600)), duration: 1 + Math.floor(rnd() * 400) } });
  }
  return JSON.parse(JSON.stringify(items)) as SchedulableItem[];
}

function mismatch(schedule: Schedule, critical: Set<string>, reference: ReferenceResult): string | undefined {
  if (schedule.size !== reference.schedule.size) return `schedule has ${schedule.size} spans, reference ${reference.schedule.size}`;
  for (const [id, want] of reference.schedule) {
    const got = schedule.get(id);
    if (!got || got.start !== want.start || got.end !== want.end || got.duration !== want.duration) return `span of ${id}: ${JSON.stringify(got)} instead of ${JSON.stringify(want)}`;
  }
  if (critical.size !== reference.critical.size) return `${critical.size} critical items, reference ${reference.critical.size}`;
  for (const id of reference.critical) if (!critical.has(id)) return `${id} should be critical`;
  return undefined;
}

interface Figure {
  name: string;
  items: number;
  /** schedulePlan, then findCriticalPath of its schedule: median and fastest run. */
  pairMs: number;
  pairMinMs: number;
  /** scheduleWithCriticalPath: median and fastest run. */
  combinedMs: number;
  combinedMinMs: number;
  scheduled: number;
  critical: number;
}

type Run = (items: SchedulableItem[]) => { schedule: Schedule; critical: Set<string> };
const pair: Run = (items) => {
  const schedule = schedulePlan(items, CALENDAR);
  return { schedule, critical: findCriticalPath(items, schedule, CALENDAR) };
};
const combined: Run = (items) => scheduleWithCriticalPath(items, CALENDAR);

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1];

interface Case {
  name: string;
  items: SchedulableItem[];
  reference: ReferenceResult;
  times: Map<Run, number[]>;
  last?: { schedule: Schedule; critical: Set<string> };
}

const cases: Case[] = [
  ['random plan, 1,000 items', randomPlan(1_000, 1)],
  ['random plan, 10,000 items', randomPlan(10_000, 2)],
  ['random plan, 50,000 items', randomPlan(50_000, 3)],
  ['parent chain, 10,000 deep', parentChain(10_000, 4)],
].map(([name, items]) => ({
  name: name as string,
  items: items as SchedulableItem[],
  reference: referenceSchedule(items as SchedulableItem[], CALENDAR),
  times: new Map<Run, number[]>([
    [pair, []],
    [combined, []],
  ]),
}));

// Cases take turns, so that a change in the machine's load between them does
// not pass for growth; three warm-up rounds are not counted.
const ROUNDS = 15;
for (let round = -3; round < ROUNDS; round++) {
  for (const c of cases) {
    for (const [fn, list] of c.times) {
      c.last = undefined;
      const t0 = performance.now();
      const result = fn(c.items);
      const elapsed = performance.now() - t0;
      const wrong = mismatch(result.schedule, result.critical, c.reference);
      if (wrong) {
        console.error(`${c.name}: result differs from the reference: ${wrong}`);
        process.exit(1);
      }
      if (round >= 0) list.push(elapsed);
      c.last = result;
    }
  }
}

const figures: Figure[] = cases.map((c) => {
  const pairTimes = c.times.get(pair)!;
  const combinedTimes = c.times.get(combined)!;
  return {
    name: c.name,
    items: c.items.length,
    pairMs: median(pairTimes),
    pairMinMs: Math.min(...pairTimes),
    combinedMs: median(combinedTimes),
    combinedMinMs: Math.min(...combinedTimes),
    scheduled: c.last!.schedule.size,
    critical: c.last!.critical.size,
  };
});

// How fast this machine is right now: a map of 50,000 ids built once and
// probed 150,000 times, the bare minimum of lookups such a plan needs.
function baseline(): number {
  const ids = Array.from({ length: 50_000 }, (_, i) => `t${i}`);
  const probes = Array.from({ length: 150_000 }, (_, i) => `t${(i * 7919) % 50_000}`);
  const times: number[] = [];
  for (let run = 0; run < 9; run++) {
    const t0 = performance.now();
    const map = new Map<string, number>();
    ids.forEach((id, i) => map.set(id, i));
    let found = 0;
    for (const id of probes) if (map.get(id) !== undefined) found++;
    times.push(performance.now() - t0);
    if (found !== probes.length) throw new Error('baseline lost ids');
  }
  return median(times);
}
const baselineMs = baseline();

const ms = (v: number) => v.toFixed(1).padStart(9);
console.log('ms, median (fastest)             items  schedule+critical     in one pass           spans  critical');
const both = (median: number, min: number) => `${ms(median)} (${min.toFixed(1).padStart(6)})`;
for (const f of figures) {
  console.log(`${f.name.padEnd(30)} ${String(f.items).padStart(6)} ${both(f.pairMs, f.pairMinMs)}    ${both(f.combinedMs, f.combinedMinMs)}   ${String(f.scheduled).padStart(6)} ${String(f.critical).padStart(9)}`);
}

const [, tenK, fiftyK, deepChain] = figures;
const targets = (['pairMs', 'combinedMs'] as const).flatMap((key) => {
  const label = key === 'pairMs' ? 'schedulePlan + findCriticalPath' : 'scheduleWithCriticalPath';
  const growth = fiftyK[key] / tenK[key];
  return [
    { target: `${label}: 50,000 items under 300 ms`, met: fiftyK[key] < 300, value: `${fiftyK[key].toFixed(1)} ms` },
    { target: `${label}: 10,000-deep chain under 100 ms`, met: deepChain[key] < 100, value: `${deepChain[key].toFixed(1)} ms` },
    { target: `${label}: time(50,000) at most 6 × time(10,000)`, met: growth <= 6, value: `${growth.toFixed(2)} ×` },
  ];
});
for (const t of targets) console.log(`${t.met ? 'ok    ' : 'MISSED'} ${t.target}: ${t.value}`);
console.log(`machine baseline (50,000-id map built and probed 150,000 times): ${baselineMs.toFixed(1)} ms`);

mkdirSync('bench/results', { recursive: true });
writeFileSync('bench/results/plan-scheduler.json', JSON.stringify({ figures, targets, baselineMs }, null, 2) + '\n');
