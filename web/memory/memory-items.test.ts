import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The zone must be fixed before the date formatters are made.
vi.hoisted(() => {
  process.env.TZ = 'Europe/Berlin';
});

import { installDeferredFetch, settle } from '../plan/testing/deferred-fetch';
import {
  RISKS_NOTICE,
  dateFromFileName,
  findReferences,
  groupEntries,
  isDecisionFile,
  jumpTarget,
  loadMemoryItems,
  loadOwnId,
  prepareItems,
  relativeTime,
  riskItem,
  riskMarkdown,
  riskScope,
  selectedEntry,
  shownEntries,
  tasksChipText,
  turnsText,
  type MemoryItem,
} from './memory-items';

const NOW = new Date(2026, 2, 2, 9, 30);

describe('decision files', () => {
  it.each([
    ['2024-03-05_0930-sync.md', '2024-03-05T09:30:00', new Date(2024, 2, 5, 9, 30).getTime()],
    ['2024-03-05-sync.md', '2024-03-05T00:00:00', new Date(2024, 2, 5).getTime()],
    ['notes.md', '', null],
    ['2024-13-40.md', '', null],
    ['2024-02-30_2500.md', '', null],
  ])('%s is dated %j', (name, iso, local) => {
    expect(dateFromFileName(name)).toBe(iso);
    expect(prepareItems([{ id: name, started_at: iso, last_activity_at: iso }])[0].at).toBe(local);
  });

  it.each([
    ['Key-Decisions.MD', false],
    ['key-decisions.md', false],
    ['key-decisions-2024.md', true],
    ['pricing.MD', true],
    ['notes.txt', false],
  ])('%s listed: %s', (name, listed) => expect(isDecisionFile(name)).toBe(listed));
});

describe('risks', () => {
  it.each([
    ['vault:projects/prj_atlas/r.md', 'usr_mira', 'project'],
    ['projects/prj_atlas/r.md', 'usr_mira', 'project'],
    ['users/usr_mira/r.md', 'usr_mira', 'user'],
    ['vault:users/usr_mira/r.md', 'usr_mira', 'user'],
    ['users/usr_jon/r.md', 'usr_mira', 'org'],
    ['notes/r.md', 'usr_mira', 'org'],
    ['users/usr_jon/r.md', '', 'user'],
    ['users/usr_mira/r.md', '', 'user'],
    ['notes/r.md', '', 'org'],
  ])('%s with own id %j lies in %s', (source, own, scope) => expect(riskScope({ source }, own)).toBe(scope));

  const risks: MemoryItem[] = [
    riskItem({ id: 'a', title: 'Low one', severity: 'low' }, () => 'x'),
    riskItem({ id: 'b', title: 'No severity' }, () => 'x'),
    riskItem({ id: 'c', title: 'Moderate one', severity: 'moderate' }, () => 'x'),
    riskItem({ id: 'd', title: 'High one', sev: 'High' }, () => 'x'),
    riskItem({ id: 'e', title: 'Medium one', level: 'medium' }, () => 'x'),
    riskItem({ id: 'f', title: 'Critical one', severity: 'critical' }, () => 'x'),
    riskItem({ id: 'g', title: 'Odd one', severity: 'unknown' }, () => 'x'),
    riskItem({ id: 'h', title: 'Second high', severity: 'high' }, () => 'x'),
  ];

  it('orders by severity, keeps the service order between equals, groups by the first item, and searches severities', () => {
    const list = shownEntries(prepareItems(risks), 'risks', { project: '', search: '' });
    expect(list.map((e) => e.item.id)).toEqual(['f', 'd', 'h', 'c', 'e', 'a', 'b', 'g']);
    const groups = groupEntries(list, 'risks', NOW);
    expect(groups.map((g) => [g.label, g.entries.map((e) => e.item.id).join('')])).toEqual([
      ['Critical', 'f'],
      ['High', 'dh'],
      ['Moderate', 'c'],
      ['Medium', 'e'],
      ['Low', 'a'],
      ['Other', 'b'],
      ['Unknown', 'g'],
    ]);
    expect(shownEntries(prepareItems(risks), 'risks', { project: '', search: '  HIGH ' }).map((e) => e.item.id)).toEqual(['d', 'h']);
  });

  it('writes a risk as markdown: every field in order, and "# Risk" without a title', () => {
    const full = {
      title: 'Contractor', severity: 'high', likelihood: 'medium', impact: 'large', status: 'open', category: 'delivery',
      owner: 'usr_mira', project: 'prj_atlas', source: 'vault:projects/prj_atlas/r.md',
      description: 'One contractor.', mitigation: 'A second one.', contingency: 'Invoice by hand.', trigger: 'No reply.',
    };
    expect(riskMarkdown(full)).toBe(
      [
        '# Contractor', '',
        '**Severity:** high', '**Likelihood:** medium', '**Impact:** large', '**Status:** open', '**Category:** delivery',
        '**Owner:** usr_mira', '**Project:** prj_atlas', '**Source:** vault:projects/prj_atlas/r.md',
        '', '## Description', 'One contractor.',
        '', '## Mitigation', 'A second one.',
        '', '## Contingency', 'Invoice by hand.',
        '', '## Trigger', 'No reply.',
      ].join('\n'),
    );
    expect(riskMarkdown({})).toBe('# Risk\n');
    expect(riskMarkdown({ mitigation: 'Plan B' })).toBe('# Risk\n\n\n## Mitigation\nPlan B');
  });
});

describe('relative times and counts', () => {
  const now = NOW.getTime();
  const ago = (s: number) => new Date(now - s * 1000).toISOString();
  it.each([
    [ago(59), 'just now'],
    [ago(61), '1m ago'],
    [ago(59 * 60), '59m ago'],
    [ago(23 * 3600 + 59 * 60), '23h ago'],
    [ago(25 * 3600), '1d ago'],
    [undefined, '—'],
    ['', '—'],
    ['yesterday-ish', '—'],
  ])('%s → %s', (at, want) => expect(relativeTime(at, now)).toBe(want));

  it('counts turns and referenced tasks in the singular for one', () => {
    expect([turnsText(1), turnsText(4), turnsText(0), turnsText(undefined)]).toEqual(['1 turn', '4 turns', '', '']);
    expect([tasksChipText(1), tasksChipText(2)]).toEqual(['✓ 1 referenced task', '✓ 2 referenced tasks']);
  });
});

describe('references', () => {
  it('keeps the first 12 distinct file names in order of first appearance, any case of extension', () => {
    const names = Array.from({ length: 14 }, (_, i) => `docs/f${i}.md`);
    const body = `See REPORT.PDF and ${names.slice(0, 6).join(', ')}; again docs/f0.md.`;
    const refs = findReferences([body, `${names.slice(6).join(' ')} docs/f3.md notes.mdx`]);
    expect(refs.files).toEqual(['REPORT.PDF', ...names.slice(0, 11)]);
    expect(refs.tasks).toBe(0);
  });

  it('counts distinct task references', () => {
    expect(findReferences(['Open planner/launch.md', 'planner/launch.md and the nextsteps']).tasks).toBe(2);
    expect(findReferences(['see nextstep']).tasks).toBe(1);
  });
});

describe('day groups and jumping', () => {
  const at = (d: Date) => d.toISOString();
  const sessions: MemoryItem[] = [
    { id: 'old', started_at: at(new Date(2024, 2, 5, 10)) },
    { id: 'today', started_at: at(new Date(2026, 2, 2, 8)), last_activity_at: at(new Date(2026, 2, 2, 9)) },
    { id: 'undated', started_at: 'soon' },
    { id: 'march5', started_at: at(new Date(2026, 2, 5 - 30, 12)) },
    { id: 'yesterday', started_at: at(new Date(2026, 2, 1, 23, 30)) },
    { id: 'this-year', started_at: at(new Date(2026, 0, 5, 12)) },
  ];

  it('labels Today, Yesterday, the day with the year only for other years, Undated last', () => {
    const list = shownEntries(prepareItems(sessions), 'sessions', { project: '', search: '' });
    const groups = groupEntries(list, 'sessions', NOW);
    expect(groups.map((g) => g.label)).toEqual(['Today', 'Yesterday', 'February 3', 'January 5', 'March 5, 2024', 'Undated']);
  });

  it('jumps to the nearest group, on a tie to the earlier in the list', () => {
    const list = shownEntries(prepareItems([
      { id: 'a', started_at: at(new Date(2026, 1, 20, 0)) },
      { id: 'b', started_at: at(new Date(2026, 1, 10, 0)) },
      { id: 'c', started_at: at(new Date(2026, 1, 1, 0)) },
    ]), 'sessions', { project: '', search: '' });
    const groups = groupEntries(list, 'sessions', NOW);
    const jump = (d: string) => jumpTarget(groups, d)?.entries[0].item.id;
    expect([jump('2026-02-18'), jump('2026-02-12'), jump('2026-02-15'), jump('2026-02-06'), jump('2025-12-01'), jump('')]).toEqual(['a', 'b', 'a', 'b', 'c', undefined]);
  });

  it('filters by project and keeps the chosen item only while the list holds it', () => {
    const entries = prepareItems([
      { id: 's1', project: 'prj_atlas', started_at: at(new Date(2026, 2, 1)) },
      { id: 's2', project: 'prj_field', started_at: at(new Date(2026, 2, 2)) },
    ]);
    const atlas = shownEntries(entries, 'sessions', { project: 'prj_atlas', search: '' });
    expect(atlas.map((e) => e.item.id)).toEqual(['s1']);
    const all = shownEntries(entries, 'sessions', { project: '', search: '' });
    expect([selectedEntry(all, 's1')?.item.id, selectedEntry(all, 'gone')?.item.id, selectedEntry([], 's1')]).toEqual(['s1', 's2', null]);
  });
});

describe('loading', () => {
  let net: ReturnType<typeof installDeferredFetch>;
  beforeEach(() => {
    net = installDeferredFetch();
  });
  afterEach(() => vi.unstubAllGlobals());

  it('keeps only a successful identity: a failed one falls back for that load and is asked again', async () => {
    const first = loadMemoryItems('decisions', 'user');
    const second = loadOwnId();
    await net.until(1);
    expect(net.of('GET', '/api/mobile/me')).toHaveLength(1);
    net.requests[0].answer(500, 'down');
    await settle();
    expect(net.requests[1].url).toBe('/api/mobile/vault/tree?prefix=decisions-learnings%2F');
    net.requests[1].answer(200, { nodes: [{ path: 'decisions-learnings/2024-03-05_0930-sync.md', name: '2024-03-05_0930-sync.md', is_dir: false }] });
    expect((await first).items.map((i) => [i.id, i.started_at])).toEqual([['decisions-learnings/2024-03-05_0930-sync.md', '2024-03-05T09:30:00']]);
    expect(await second).toBe('');

    const again = loadMemoryItems('decisions', 'user');
    // The page's own identity check may ask too; every "/me" now succeeds.
    for (let i = 0; i < 5 && net.of('GET', '/api/mobile/vault/tree').length < 2; i++) {
      await settle();
      for (const me of net.of('GET', '/api/mobile/me')) if (!me.answered) me.answer(200, { user_id: 'usr_mira' });
    }
    const trees = net.of('GET', '/api/mobile/vault/tree');
    expect(trees.map((r) => r.url)).toEqual([
      '/api/mobile/vault/tree?prefix=decisions-learnings%2F',
      '/api/mobile/vault/tree?prefix=users%2Fusr_mira%2Fdecisions-learnings%2F',
    ]);
    trees[1].answer(200, { nodes: [] });
    await again;
    // Known now: no further request (the page's own identity check may ask on its own).
    const asked = net.of('GET', '/api/mobile/me').length;
    expect(await loadOwnId()).toBe('usr_mira');
    expect(net.of('GET', '/api/mobile/me')).toHaveLength(asked);
  });

  it.each([
    [404, { items: [], notice: RISKS_NOTICE }],
    [501, { items: [], notice: RISKS_NOTICE }],
  ])('risks answering %i give the notice', async (status, want) => {
    const load = loadMemoryItems('risks', 'org');
    await net.until(2);
    net.of('GET', '/api/mobile/risks')[0].answer(status, 'no');
    net.of('GET', '/api/mobile/me')[0].answer(200, { user_id: 'usr_mira' });
    expect(await load).toEqual(want);
  });

  it('risks answering 500 reject; a risk without id or title keeps one id per load', async () => {
    const failed = loadMemoryItems('risks', 'org');
    await net.until(2);
    net.of('GET', '/api/mobile/risks')[0].answer(500, 'boom');
    net.of('GET', '/api/mobile/me')[0].answer(200, { user_id: 'usr_mira' });
    await expect(failed).rejects.toMatchObject({ status: 500 });

    const load = loadMemoryItems('risks', 'org');
    await net.until(3);
    net.of('GET', '/api/mobile/risks')[1].answer(200, { risks: [{ severity: 'low', source: 'notes/x.md' }, { title: 'Named', source: 'users/usr_jon/r.md' }, { title: 'Mine', source: 'users/usr_mira/r.md' }] });
    const { items } = await load;
    expect(items.map((i) => i.summary)).toEqual(['Risk', 'Named']);
    expect(items[0].id).toMatch(/^\d+$/);
    const entries = prepareItems(items);
    expect(selectedEntry(shownEntries(entries, 'risks', { project: '', search: 'risk' }), items[0].id)?.item.id).toBe(items[0].id);
  });

  it('lists one folder per project, tagged with its name; a failed folder gives nothing', async () => {
    const load = loadMemoryItems('decisions', 'project');
    await net.until(1);
    net.requests[0].answer(200, { projects: [{ id: 'prj_atlas', name: 'Atlas launch' }, { id: 'prj_field' }] });
    await net.until(3);
    expect(net.requests.slice(1).map((r) => r.url)).toEqual([
      '/api/mobile/vault/tree?prefix=projects%2Fprj_atlas%2Fdecisions-learnings%2F',
      '/api/mobile/vault/tree?prefix=projects%2Fprj_field%2Fdecisions-learnings%2F',
    ]);
    net.requests[1].answer(200, { nodes: [
      { path: 'projects/prj_atlas/decisions-learnings/Key-Decisions.md', name: 'Key-Decisions.md', is_dir: false },
      { path: 'projects/prj_atlas/decisions-learnings/2026-02-01-go.md', name: '2026-02-01-go.md', is_dir: false },
      { path: 'projects/prj_atlas/decisions-learnings/old', name: 'old', is_dir: true },
    ] });
    net.requests[2].answer(500, 'no');
    expect((await load).items.map((i) => [i.path, i.project])).toEqual([['projects/prj_atlas/decisions-learnings/2026-02-01-go.md', 'Atlas launch']]);
  });

  it('asks for user sessions without a query and for the others by scope', async () => {
    const loads = [loadMemoryItems('sessions', 'user'), loadMemoryItems('sessions', 'project'), loadMemoryItems('sessions', 'org')];
    await net.until(3);
    expect(net.requests.map((r) => r.url)).toEqual(['/api/mobile/sessions', '/api/mobile/sessions?scope=project', '/api/mobile/sessions?scope=org']);
    net.answerAll({ sessions: [{ id: 's1' }] });
    expect((await Promise.all(loads)).map((l) => l.items.length)).toEqual([1, 1, 1]);
  });
});
