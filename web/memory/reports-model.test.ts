import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  GROUNDING,
  WINDOWS,
  barChart,
  bucketsOf,
  completion,
  deltaOf,
  lineChart,
  noteCount,
  reportDate,
  reportPath,
  reportPrompt,
  scopePhrase,
  severityCounts,
  severityRows,
  taskCounts,
  windowOf,
  type Bucket,
} from './reports-model';

const savedTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedTz;
});

const at = (iso: string) => ({ id: iso, started_at: iso });
const counts = (bs: Bucket[]) => bs.map((b) => b.count);

describe('buckets', () => {
  beforeEach(() => {
    process.env.TZ = 'Europe/Berlin';
  });
  // 10:00 on Wednesday 4 March 2026, Berlin (UTC+1).
  const now = new Date('2026-03-04T09:00:00Z');
  const midnight = '2026-03-03T23:00:00Z'; // today's local midnight

  it('puts a session at today\'s midnight in the last bucket of every window', () => {
    for (const w of WINDOWS) {
      const bs = bucketsOf([at(midnight)], w, now);
      expect(bs).toHaveLength(w.buckets);
      expect(counts(bs).at(-1)).toBe(1);
    }
  });

  it('holds the week\'s first boundary exactly, and counts nothing without a readable time', () => {
    const week = windowOf('week');
    const sixBefore = new Date(Date.parse(midnight) - 6 * 86_400_000).toISOString();
    const earlier = new Date(Date.parse(sixBefore) - 1).toISOString();
    expect(counts(bucketsOf([at(sixBefore)], week, now))).toEqual([1, 0, 0, 0, 0, 0, 0]);
    expect(counts(bucketsOf([at(earlier)], week, now))).toEqual([0, 0, 0, 0, 0, 0, 0]);
    // The end is excluded: the next midnight belongs to tomorrow.
    expect(counts(bucketsOf([at('2026-03-04T23:00:00Z')], week, now))).toEqual([0, 0, 0, 0, 0, 0, 0]);
    const odd = [{ id: 'a' }, { id: 'b', started_at: 'not a date' }, { id: 'c', started_at: '', last_activity_at: midnight }];
    expect(counts(bucketsOf(odd, week, now))).toEqual([0, 0, 0, 0, 0, 0, 1]);
  });

  it('labels each window by its buckets\' first days', () => {
    expect(bucketsOf([], windowOf('week'), now).map((b) => b.label)).toEqual(['Th', 'Fr', 'Sa', 'Su', 'Mo', 'Tu', 'We']);
    expect(bucketsOf([], windowOf('month'), now).map((b) => b.label)).toEqual(['2/5', '2/12', '2/19', '2/26']);
    // 360 days back from 5 March 2026 is 10 March 2025.
    expect(bucketsOf([], windowOf('year'), now).map((b) => b.label)).toEqual(['Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec', 'Jan', 'Feb']);
  });

  it('keeps whole 24-hour days across the March change, so older boundaries sit at 23:00 local', () => {
    const after = new Date('2026-03-31T10:00:00Z'); // Tuesday, summer time (UTC+2)
    const week = windowOf('week');
    // The week's first boundary lies before the change: 22:00 UTC on the 24th, 23:00 winter time.
    const first = Date.parse('2026-04-01T00:00:00+02:00') - 7 * 86_400_000;
    expect(new Date(first).getHours()).toBe(23);
    expect(counts(bucketsOf([at(new Date(first).toISOString())], week, after))).toEqual([1, 0, 0, 0, 0, 0, 0]);
    expect(counts(bucketsOf([at('2026-03-25T00:00:00+01:00')], week, after))).toEqual([1, 0, 0, 0, 0, 0, 0]);
    expect(counts(bucketsOf([at(new Date(first - 1).toISOString())], week, after))).toEqual([0, 0, 0, 0, 0, 0, 0]);
    // So the first bucket starts late on Tuesday the 24th.
    expect(bucketsOf([], week, after)[0].label).toBe('Tu');
  });
});

describe('charts', () => {
  const bs: Bucket[] = [
    { label: 'a', count: 0 },
    { label: 'b', count: 2 },
    { label: 'c', count: 4 },
  ];

  it('lays out bars in slots of 436/n, scaled to the largest count', () => {
    const slot = 436 / 3;
    const bars = barChart(bs);
    expect(bars.map((b) => b.height)).toEqual([2, 53, 106]);
    expect(bars.map((b) => b.width)).toEqual([Math.round(0.64 * slot * 10) / 10, Math.round(0.64 * slot * 10) / 10, Math.round(0.64 * slot * 10) / 10]);
    expect(bars.map((b) => b.x)).toEqual([0, 1, 2].map((i) => Math.round((22 + i * slot + 0.18 * slot) * 10) / 10));
    expect(bars.map((b) => b.y)).toEqual([126, 75, 22]);
    expect(bars.map((b) => b.top)).toEqual([false, false, true]);
    expect(bars[2].countY).toBe(18);
    expect(barChart([{ label: 'x', count: 0 }])[0]).toMatchObject({ top: false, height: 2 });
  });

  it('draws the line from 22 to 458, one point at 22 when there is one bucket', () => {
    const l = lineChart(bs);
    expect(l.points.map((p) => [p.x, p.y])).toEqual([
      [22, 118],
      [240, 70],
      [458, 22],
    ]);
    expect(l.line).toBe('M22 118 L240 70 L458 22');
    expect(l.area).toBe('M22 118 L240 70 L458 22 L458 118 L22 118 Z');
    expect(lineChart([{ label: 'x', count: 3 }]).points).toEqual([{ x: 22, y: 22, label: 'x' }]);
    expect(lineChart([{ label: 'x', count: 1 }, { label: 'y', count: 2 }]).line).toBe('M22 70 L458 22');
  });
});

describe('figures', () => {
  const file = (path: string) => ({ path, name: path, is_dir: false });
  const dir = (path: string) => ({ path, name: path, is_dir: true });

  it('counts notes: files, else the folders, a failure 0', () => {
    expect(noteCount([file('a.md'), file('b.md'), dir('x'), file('c.md')])).toBe(3);
    expect(noteCount([dir('x'), dir('y')])).toBe(2);
    expect(noteCount(null)).toBe(0);
  });

  it('counts tasks of the groups under either set of names', () => {
    const usual = { groups: [{ items: [{ done: true }, { done: true }] }, { items: [{ done: true }, { done: false }] }], items: [{ done: false }] };
    const other = { sections: [{ steps: [{ checked: true }, { completed: true }] }, { tasks: [{ checked: true }, {}] }] };
    for (const ns of [usual, other]) {
      const t = taskCounts(ns);
      expect(t).toEqual({ done: 3, open: 1 });
      expect(completion(t)).toBe(75);
    }
    expect(completion(taskCounts({ groups: [], count: 0 }))).toBeNull();
  });

  it('counts the four severities only; hides an all-zero card; fills every bar when counts are equal', () => {
    const c = severityCounts([{ severity: 'High' }, { sev: 'critical' }, { level: 'moderate' }, { severity: 'low' }, { id: 'none' }]);
    expect(c).toEqual({ critical: 1, high: 1, medium: 0, low: 1 });
    expect(severityRows({ critical: 0, high: 0, medium: 0, low: 0 })).toBeNull();
    expect(severityRows(null)).toBeNull();
    const even = severityRows(severityCounts([{ severity: 'critical' }, { severity: 'high' }, { severity: 'medium' }, { severity: 'low' }]));
    expect(even?.total).toBe(4);
    expect(even?.rows.map((r) => r.pct)).toEqual([100, 100, 100, 100]);
    expect(severityRows({ critical: 1, high: 3, medium: 0, low: 2 })?.rows.map((r) => r.pct)).toEqual([33, 100, 0, 67]);
  });
});

describe('report texts', () => {
  beforeEach(() => {
    process.env.TZ = 'America/New_York';
  });

  it('dates the report in UTC and writes each template\'s prompt', () => {
    const now = new Date(2026, 2, 5, 21, 0); // 21:00 on 5 March, New York
    const date = reportDate(now);
    expect(date).toBe('2026-03-06');
    const whole = scopePhrase(null);
    const weekly = reportPrompt('weekly', whole, date);
    expect(weekly.startsWith('Write a WEEKLY ROLLUP report for the whole vault, for the week ending 2026-03-06')).toBe(true);
    expect(weekly).toContain("Ground the report ONLY in the organization's vault");
    const atlas = scopePhrase({ id: 'prj_atlas', name: 'Atlas launch' });
    expect(reportPrompt('daily', atlas, date).startsWith('Write a DAILY STANDUP report for the project "Atlas launch", dated 2026-03-06')).toBe(true);
    expect(scopePhrase({ id: 'prj_x', name: '' })).toBe('the project "prj_x"');
    expect(reportPrompt('custom', whole, date, '   ')).toBe('Write a status report about the whole vault.\n\nScope: the whole vault. Date: 2026-03-06. ' + GROUNDING);
    expect(reportPrompt('custom', whole, date, '  Board pack ').startsWith('Board pack\n\nScope: the whole vault.')).toBe(true);
  });

  it.each([
    ['daily', '', 'reports/daily-standup-2026-03-06.md'],
    ['weekly', '', 'reports/weekly-rollup-2026-03-06.md'],
    ['custom', '!!!', 'reports/report-2026-03-06.md'],
    ['custom', '', 'reports/report-2026-03-06.md'],
    ['custom', '  Q3 — Board pack!!  ', 'reports/q3-board-pack-2026-03-06.md'],
    ['custom', 'a'.repeat(80), `reports/${'a'.repeat(48)}-2026-03-06.md`],
  ] as const)('saves %s "%s" as %s', (template, custom, path) => {
    expect(reportPath(template, '2026-03-06', custom)).toBe(path);
  });

  it('takes non-empty text deltas only', () => {
    expect(['{"delta":"Hi"}', '{"delta":5}', '{"delta":""}', 'not json', '{"done":true}', 'null'].map(deltaOf)).toEqual(['Hi', '', '', '', '', '']);
  });
});
