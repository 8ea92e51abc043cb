import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { SchedulableItem } from './plan-item';
import { findCriticalPath, parentDepth, parentDepths, schedulePlan, scheduleWithCriticalPath, type Schedule } from './scheduler';
import { referenceSchedule, type ReferenceCalendar } from './scheduler.reference';

const DAY = 86_400_000;
const BASE = Date.UTC(2020, 0, 1) / DAY;
const dateText = (offset: number) => new Date((BASE + offset) * DAY).toISOString().slice(0, 10);

type Meta = { -readonly [K in keyof NonNullable<SchedulableItem['meta']>]: NonNullable<SchedulableItem['meta']>[K] };

const date = fc.oneof(
  fc.integer({ min: 0, max: 3650 }).map(dateText),
  fc.integer({ min: 0, max: 3650 }).map((o) => dateText(o) + 'T09:30:00Z'),
);
const duration = fc.oneof(fc.integer({ min: 1, max: 40 }), fc.integer({ min: 200, max: 700 }), fc.constantFrom(0.4, 0.5, 2.5, 0, -2, Infinity, Number.NaN));

/** Random acyclic plans: dependencies and parents point at items made earlier, then the list is shuffled. */
function plans(withParents: boolean) {
  const itemShape = fc.record(
    {
      start: date,
      due: date,
      duration,
      deps: fc.array(fc.oneof(fc.double({ min: 0, max: 1, maxExcluded: true, noNaN: true }), fc.constantFrom('ghost', 'self')), { maxLength: 3 }),
      parent: withParents ? fc.double({ min: 0, max: 1, maxExcluded: true, noNaN: true }) : fc.constant(undefined),
      rank: fc.double({ min: 0, max: 1, noNaN: true }),
    },
    { requiredKeys: ['deps', 'rank'] },
  );
  return fc.array(itemShape, { maxLength: 250 }).map((shapes) => {
    const items = shapes.map((shape, i): SchedulableItem => {
      const meta: Meta = {};
      if (shape.start !== undefined) meta.start = shape.start;
      if (shape.due !== undefined) meta.due = shape.due;
      if (shape.duration !== undefined) meta.duration = shape.duration;
      const deps = shape.deps.flatMap((d) => (d === 'self' ? [String(i)] : d === 'ghost' ? ['ghost'] : i > 0 ? [String(Math.floor(d * i))] : []));
      if (deps.length > 0) meta.deps = deps;
      if (shape.parent !== undefined && i > 0) meta.parent = String(Math.floor(shape.parent * i));
      return { id: String(i), meta };
    });
    const order = shapes.map((s, i) => [s.rank, i] as const).sort((a, b) => a[0] - b[0]);
    return order.map(([, i]) => items[i]);
  });
}

const calendars: fc.Arbitrary<ReferenceCalendar> = fc.oneof(
  fc.constant<ReferenceCalendar>({ workdays: [1, 2, 3, 4, 5], holidays: [] }),
  fc.record({
    workdays: fc.subarray([0, 1, 2, 3, 4, 5, 6], { minLength: 1 }),
    holidays: fc.array(fc.integer({ min: -30, max: 3700 }).map(dateText), { maxLength: 40 }),
  }),
);

const asRecord = (schedule: Schedule) => Object.fromEntries(schedule);
const sorted = (set: Set<string>) => [...set].sort();

describe('schedulePlan and findCriticalPath on acyclic plans', () => {
  it.each([
    ['flat plans', false],
    ['plans with parent trees', true],
  ])('equal the work-day reference: %s', (_, withParents) => {
    fc.assert(
      fc.property(plans(withParents), calendars, (items, calendar) => {
        const schedule = schedulePlan(items, calendar);
        const reference = referenceSchedule(items, calendar);
        expect(asRecord(schedule)).toEqual(asRecord(reference.schedule));
        expect(sorted(findCriticalPath(items, schedule, calendar))).toEqual(sorted(reference.critical));
      }),
      { numRuns: 150 },
    );
  }, 60_000); // the reference is slow on a busy machine

  it('is a fixed point: the schedule written back as own dates schedules to itself', () => {
    fc.assert(
      fc.property(plans(true), calendars, (items, calendar) => {
        const schedule = schedulePlan(items, calendar);
        const written = items.map((item) => {
          const span = schedule.get(item.id!);
          return span ? { ...item, meta: { ...item.meta, start: span.start, due: span.end, duration: span.duration } } : item;
        });
        const again = schedulePlan(written, calendar);
        expect(asRecord(again)).toEqual(asRecord(schedule));
        expect(sorted(findCriticalPath(written, again, calendar))).toEqual(sorted(findCriticalPath(items, schedule, calendar)));
      }),
      { numRuns: 150 },
    );
  }, 60_000); // the reference is slow on a busy machine
});

describe('scheduleWithCriticalPath', () => {
  it('equals schedulePlan and findCriticalPath on any plan: cycles, repeated ids, dates at the ends of the calendar', () => {
    const id = fc.integer({ min: 0, max: 12 }).map(String);
    const anyDate = fc.oneof(date, fc.constantFrom('9999-12-20', '9999-12-31', '0000-01-03', 'soon', ''));
    const anyItem = fc.record(
      {
        id: fc.oneof(id, fc.constantFrom(undefined, '')),
        meta: fc.record(
          {
            start: anyDate,
            due: anyDate,
            duration: fc.oneof(duration, fc.constant(1e300)),
            deps: fc.array(fc.oneof(id, fc.constant('ghost')), { maxLength: 4 }),
            parent: fc.oneof(id, fc.constantFrom('', 'ghost')),
          },
          { requiredKeys: [] },
        ),
      },
      { requiredKeys: ['meta'] },
    );
    fc.assert(
      fc.property(fc.array(anyItem, { maxLength: 30 }), calendars, (items, calendar) => {
        const schedule = schedulePlan(items, calendar);
        const both = scheduleWithCriticalPath(items, calendar);
        expect([...both.schedule]).toEqual([...schedule]);
        expect([...both.critical]).toEqual([...findCriticalPath(items, schedule, calendar)]);
      }),
      { numRuns: 300 },
    );
  }, 60_000);
});

describe('parentDepths', () => {
  it('equals the step-by-step walk on any parent graph, cycles included', () => {
    const graph = fc.array(fc.oneof(fc.integer({ min: 0, max: 40 }).map(String), fc.constantFrom(undefined, '', 'gone')), { maxLength: 40 });
    fc.assert(
      fc.property(graph, (parents) => {
        const byId = new Map(parents.map((parent, i): [string, SchedulableItem] => [String(i), { id: String(i), meta: parent === undefined ? {} : { parent } }]));
        const depths = parentDepths(byId);
        for (const id of byId.keys()) expect(depths.get(id)).toBe(parentDepth(id, byId));
      }),
    );
  });
});
