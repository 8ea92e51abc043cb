// The Memory surface in the built page against the local service (en-US, the
// machine's zone, the page clock fixed): the three views in each scope, the
// detail and its references, the stored view format, the identity that is
// asked again after a failure, the risks' notice and errors, answers that
// arrive after a further change, the empty states and both themes.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { memorySeed } from '../fake-service/memory-fixtures.mjs';
import { REPO, waitFor } from './harness';
import { hash, openWorkspace, text, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const CLOCK = '2026-03-02T09:30:00';
const OUT = join(REPO, 'tests/e2e/out');

// The sample made at the page's time, so "Today" and "5m ago" hold whenever the test runs.
beforeAll(() => {
  Object.assign(rig.svc.data, memorySeed(new Date(CLOCK).getTime()));
});

const queries = (path: string) => rig.svc.log.filter('GET', path).map((e) => e.query);
const rowSums = (page: Page) => texts(page, '.w3-tl-node .w3-tl-sum');
const count = (page: Page) => text(page, '.w3-mem__count');

async function openMemory(storage: Record<string, string> = {}, theme = 'dark'): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/sessions', time: CLOCK, storage, theme });
  await page.waitForSelector('.w3-memory');
  return page;
}

async function choose(page: Page, list: string, label: string): Promise<void> {
  await page.click(`[role="tablist"][aria-label="${list}"] >> role=tab[name="${label}"]`);
}

async function listed(page: Page, wanted: string[]): Promise<void> {
  await waitFor(async () => (await rowSums(page)).join('|') === wanted.join('|'), 10_000, `rows ${wanted.join(', ')}`);
}

describe('Memory', () => {
  it('shows the sessions of each scope, their detail, references and the stored format', async () => {
    const page = await openMemory();
    await listed(page, ['Asked where the launch plan lives', 'Weekly roll-up of the field research', 'Drafted the onboarding checklist. Decided: Checklist lives in the vault, not in the plan.']);
    expect(queries('/api/mobile/sessions')).toEqual(['']);
    expect(await count(page)).toBe('3 items');
    expect(await page.getAttribute('.w3-mem__search input', 'placeholder')).toBe('Search sessions…');
    expect(await page.$('input[type="date"][title="Jump to date"]')).not.toBeNull();
    expect(await texts(page, '.w3-tl-daymark')).toEqual(['Today', 'Yesterday']);
    expect(await texts(page, '.w3-tl-node[data-id="ses_m1"] .w3-tl-turns')).toEqual(['1 turn']);
    expect(await texts(page, '.w3-tl-node[data-id="ses_m2"] .tag')).toEqual(['pallix-rollup', 'field research notes', 'rollup']);

    // The newest is selected: its messages, meta line and file chips.
    await waitForText(page, '.w3-msg__role', 'user · 5m ago');
    expect(await text(page, '.w3-ses__dtitle')).toBe('Asked where the launch plan lives');
    expect(await text(page, '.w3-ses__meta')).toBe('5m ago · usr_mira · pallix-assistant');
    expect(await texts(page, '.w3-refchip')).toEqual(['▦ kickoff.md', '▦ budget.csv']);
    expect(await page.getAttribute('.w3-refchip >> nth=0', 'title')).toBe('notes/atlas/kickoff.md');
    await page.click('.w3-refchip >> nth=0');
    await waitFor(() => queries('/api/mobile/vault/file').some((q) => new URLSearchParams(q).get('path') === 'notes/atlas/kickoff.md'), 10_000, 'the document');
    await page.click('button[title="Close canvas"]');

    await page.click('.w3-tl-node[data-id="ses_m2"]');
    await waitForText(page, '.w3-refchip.is-task', '✓ 2 referenced tasks');
    expect(queries('/api/mobile/sessions/ses_m2')).toEqual(['?rollup=week']);
    expect(await texts(page, '.w3-msg__role')).toEqual(['user · 3h ago', 'assistant · 2h ago', 'assistant · 2h ago']);
    expect(await page.evaluate(() => (window as unknown as { __x?: unknown }).__x)).toBeUndefined();
    expect(await page.$$eval('.w3-msg__body img', (imgs) => imgs.map((i) => i.getAttribute('onerror')))).toEqual([null]);
    expect(await page.$$eval('.w3-msg__body strong', (s) => s.map((e) => e.textContent))).toEqual(['planner/launch.md']);

    mkdirSync(OUT, { recursive: true });
    await page.screenshot({ path: join(OUT, 'memory-sessions-dark.png') });

    await choose(page, 'View format', 'Markdown');
    await waitFor(async () => (await texts(page, 'pre.w3-md-raw')).some((t) => t.includes('**planner/launch.md**')), 5_000, 'the raw text');
    await page.reload();
    await page.waitForSelector('.w3-tl-node');
    await page.click('.w3-tl-node[data-id="ses_m2"]');
    await page.waitForSelector('pre.w3-md-raw');
    expect(await page.getAttribute('role=tab[name="Markdown"]', 'aria-selected')).toBe('true');

    await page.click('.w3-refchip.is-task');
    await waitFor(async () => (await hash(page)) === '#/plan', 5_000, 'the plan');
    await page.goBack();
    await page.waitForSelector('.w3-tl-node');

    rig.svc.log.clear();
    await choose(page, 'Scope', 'Projects');
    await listed(page, ['Weekly roll-up of the field research', 'Drafted the onboarding checklist. Decided: Checklist lives in the vault, not in the plan.', 'Website copy review', 'Interview synthesis.']);
    expect(await texts(page, '.w3-mem__projects .w3-chip')).toEqual(['All projects', 'field research notes', 'prj atlas', 'prj field', 'prj site']);
    await page.click('.w3-mem__projects .w3-chip >> text="prj site"');
    await listed(page, ['Website copy review']);
    await choose(page, 'Scope', 'Organization');
    await page.waitForSelector('.w3-tl-node[data-id="ses_m1"]');
    expect(queries('/api/mobile/sessions')).toEqual(['?scope=project', '?scope=org']);
    await page.close();
  });

  it('lists decisions from the scope\'s folders and asks for the identity again after a failure', async () => {
    const page = await openMemory();
    await page.waitForSelector('.w3-tl-node');
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/me', status: 500, body: 'down', times: 1 });
    await choose(page, 'Memory view', 'Decisions & Learnings');
    await listed(page, ['Decisions & Learnings', 'Decisions & Learnings']);
    expect(queries('/api/mobile/vault/tree')).toEqual(['?prefix=decisions-learnings%2F&org=org_northwind']);
    expect(await texts(page, '.w3-tl-daymark')).toEqual(['February 20', 'Undated']);

    rig.svc.log.clear();
    await choose(page, 'Scope', 'Projects');
    await listed(page, ['Decisions & Learnings', 'Decisions & Learnings']);
    expect(await texts(page, '.w3-mem__projects .w3-chip')).toEqual(['All projects', 'Atlas launch', 'Field research']);
    expect(queries('/api/mobile/vault/tree').sort()).toEqual(
      ['prj_atlas', 'prj_field', 'prj_site'].map((p) => `?prefix=projects%2F${p}%2Fdecisions-learnings%2F&org=org_northwind`),
    );
    await choose(page, 'Scope', 'Mine');
    await waitFor(() => queries('/api/mobile/vault/tree').includes('?prefix=users%2Fusr_mira%2Fdecisions-learnings%2F&org=org_northwind'), 10_000, 'the user folder');
    expect(queries('/api/mobile/me').length).toBeGreaterThan(0);
    await page.waitForSelector('.w3-tl-node[data-id$="2024-03-05_0930-sync.md"]');
    expect(await page.$$eval('.w3-tl-node', (rows) => rows.map((r) => r.getAttribute('data-id')))).toEqual([
      'users/usr_mira/decisions-learnings/2024-03-05_0930-sync.md',
      'users/usr_mira/decisions-learnings/key-decisions-2024.md',
    ]);
    expect(await text(page, '.w3-tl-node[data-id$="0930-sync.md"] .w3-tl-time')).toBe('9:30 AM');
    expect(await texts(page, '.w3-tl-daymark')).toEqual(['March 5, 2024', 'Undated']);
    expect(await texts(page, '.w3-tl-node >> nth=0 >> .tag')).toEqual(['DEC + Learning']);
    await waitFor(async () => (await texts(page, '.w3-msg__body h1')).join() === 'Sync', 5_000, 'the file');
    await page.close();
  });

  it('shows the risks of each scope, the notice for a registry that is missing and the error of a failed one', async () => {
    const page = await openMemory();
    await choose(page, 'Memory view', 'Risks');
    await listed(page, ['Vendor contract still unsigned']);
    expect(await page.$('input[type="date"]')).toBeNull();
    expect(await text(page, '.w3-tl-time')).toBe('open');
    await choose(page, 'Scope', 'Organization');
    await listed(page, ['Launch date depends on one contractor', 'Laptop refresh backlog', 'Interview sample skews to small teams', 'Unrated: office move']);
    expect(await texts(page, '.w3-tl-daymark')).toEqual(['High', 'Moderate', 'Low', 'Other']);
    await page.fill('.w3-mem__search input', 'high');
    await listed(page, ['Launch date depends on one contractor']);
    await waitFor(async () => (await texts(page, '.w3-msg__body h1')).join() === 'Launch date depends on one contractor', 5_000, 'the risk');
    expect(await texts(page, '.w3-msg__body h2')).toEqual(['Description', 'Mitigation', 'Contingency', 'Trigger']);
    await choose(page, 'Scope', 'Projects');
    await listed(page, ['Staging costs for Atlas']);

    for (const status of [404, 501]) {
      rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/risks', status, body: 'no', times: 1 });
      await choose(page, 'Scope', status === 404 ? 'Mine' : 'Organization');
      await waitForText(page, '.w3-ses__master .w3-empty p', 'Risks require the tarnwell extension on this Lyrvan.');
      expect(await text(page, '.w3-ses__master .w3-empty__glyph')).toBe('⧗');
    }
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/risks', status: 500, body: 'registry down', times: 1 });
    await choose(page, 'Scope', 'Projects');
    await waitForText(page, '[role="alert"] h3', "Couldn't load risks.");
    expect(await text(page, '.w3-mem__error')).toBe('api 500: registry down');
    await page.close();
  });

  it('drops answers that arrive after the view or the item changed', async () => {
    const page = await openMemory();
    await page.waitForSelector('.w3-tl-node[data-id="ses_m1"]');
    const list = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/sessions', times: 1 });
    await choose(page, 'Scope', 'Organization');
    await list.arrived(1);
    await choose(page, 'Memory view', 'Risks');
    await page.waitForSelector('.w3-tl-node[data-id="rsk_1"]');
    list.release(0);
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/sessions').some((e) => e.query === '?scope=org' && e.status === 200), 5_000, 'the held answer');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await page.$('.w3-tl-node[data-id="ses_m1"]')).toBeNull();
    expect(await rowSums(page)).toContain('Laptop refresh backlog');

    await choose(page, 'Memory view', 'Sessions');
    await page.waitForSelector('.w3-tl-node[data-id="ses_m3"]');
    const a = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/sessions/ses_m3', times: 1 });
    await page.click('.w3-tl-node[data-id="ses_m3"]');
    await a.arrived(1);
    await page.click('.w3-tl-node[data-id="ses_m2"]');
    await waitForText(page, '.w3-refchip.is-task', '✓ 2 referenced tasks');
    a.release(0);
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/sessions/ses_m3').some((e) => e.status === 200), 5_000, 'the held detail');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await page.$$eval('.w3-msg', (m) => m.length)).toBe(3);
    expect(await page.textContent('.w3-ses__msgs')).not.toContain('Review the hero copy.');
    await page.close();
  });

  it('draws a long timeline by the view: jump to date, the keyboard and the selection reach rows not drawn before', async () => {
    // 240 sessions, one every six hours back from the page's time: 60 days.
    const now = new Date(CLOCK).getTime();
    const sessions = Array.from({ length: 240 }, (_, i) => ({
      id: `ses_bulk_${i}`, summary: `Bulk session ${i}`, started_at: new Date(now - (i * 6 + 1) * 3_600_000).toISOString(), message_count: 2, user_id: 'usr_mira',
    }));
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/sessions', status: 200, body: { sessions }, times: 1 });
    const page = await openMemory();
    await waitForText(page, '.w3-mem__count', '240 items');
    const drawn = () => page.$$eval('.w3-tl-node', (n) => n.map((e) => e.getAttribute('data-id')));
    expect((await drawn()).length).toBeLessThan(60);
    expect(await drawn()).not.toContain('ses_bulk_200');

    // Jump to date, 51 days back: the nearer group to the start of 10 January is 9 January (its
    // first session at 20:30, against 20:30 of the 10th), brought to the top of the timeline.
    await page.fill('input[title="Jump to date"]', '2026-01-10');
    const markTop = () =>
      page.evaluate(() => {
        const mark = [...document.querySelectorAll('.w3-tl-daymark')].find((m) => m.textContent === 'January 9');
        const box = document.querySelector('.w3-ses__master')!.getBoundingClientRect();
        return mark ? Math.round(mark.getBoundingClientRect().top - box.top) : null;
      });
    await waitFor(async () => {
      const top = await markTop();
      return top !== null && Math.abs(top) <= 1;
    }, 10_000, 'January 9 at the top of the timeline');
    const first = await page.$eval('.w3-tl-daymark:text-is("January 9") + .w3-tl-node', (n) => n.getAttribute('data-id'));
    expect(first).toMatch(/^ses_bulk_2\d\d$/);

    // Chosen there, it stays the selection and keeps the focus while the timeline scrolls back to the top.
    await page.click(`.w3-tl-node[data-id="${first}"]`);
    await waitForText(page, '.w3-ses__dtitle', `Bulk session ${first!.slice('ses_bulk_'.length)}`);
    await page.$eval('.w3-ses__master', (el) => el.scrollTo({ top: 0 }));
    await page.waitForSelector('.w3-tl-node[data-id="ses_bulk_0"]');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-id'))).toBe(first);
    expect(await page.getAttribute(`.w3-tl-node[data-id="${first}"]`, 'aria-pressed')).toBe('true');

    // The keyboard walks on from the top past the rows first drawn.
    await page.focus('.w3-tl-node[data-id="ses_bulk_0"]');
    for (let i = 0; i < 30; i++) await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-id'))).toBe('ses_bulk_30');
    await page.close();
  });

  it('shows the empty state of each view and scope, and both themes', async () => {
    const page = await openMemory({}, 'light');
    await page.waitForSelector('.w3-tl-node');
    await page.screenshot({ path: join(OUT, 'memory-sessions-light.png') });
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/sessions', status: 200, body: { sessions: [] } });
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/vault/tree', status: 200, body: { nodes: [] } });
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/risks', status: 200, body: { risks: [] } });
    const cases: Array<[string, string, string, string, string | null]> = [
      ['Sessions', 'Organization', '⧗', 'No organization sessions yet', null],
      ['Sessions', 'Projects', '⧗', 'No project sessions yet', null],
      ['Sessions', 'Mine', '⧗', 'No sessions yet', 'Start a chat'],
      ['Decisions & Learnings', 'Mine', '◆', 'No decisions or learnings yet', null],
      ['Risks', 'Organization', '⚠', 'No risks recorded', null],
    ];
    const texts_: Record<string, string> = {
      '⧗': 'Sessions are captured as you work with your Lyrvan.',
      '◆': 'Decisions and learnings are captured as you work with your Lyrvan.',
      '⚠': "Risks surface from your Lyrvan's risk registry.",
    };
    for (const [v, s, glyph, title, button] of cases) {
      await choose(page, 'Memory view', v);
      await choose(page, 'Scope', s);
      await waitForText(page, '.w3-ses__master .w3-empty h3', title);
      expect(await text(page, '.w3-ses__master .w3-empty__glyph')).toBe(glyph);
      expect(await text(page, '.w3-ses__master .w3-empty p')).toBe(texts_[glyph]);
      expect(await texts(page, '.w3-ses__master .w3-empty button')).toEqual(button ? [button] : []);
      expect(await count(page)).toBe('0 items');
    }
    await choose(page, 'Memory view', 'Sessions');
    await choose(page, 'Scope', 'Mine');
    await page.click('text=Start a chat');
    await waitFor(async () => (await hash(page)) === '#/ask', 5_000, 'Ask');
    await page.close();
  });
});
