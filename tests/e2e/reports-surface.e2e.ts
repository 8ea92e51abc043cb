// The Reports surface in the built page against the local service (the page
// clock fixed): the dashboard's figures and charts per window, the fallbacks of
// failed loads, a streamed report held at a gate, saving it into the vault,
// failures and cut streams, hostile markdown, and printing the report alone.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { REPO, waitFor, withProbe } from './harness';
import { hash, openWorkspace, text, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const CLOCK = '2026-03-04T10:00:00'; // a Wednesday, the machine's zone
const OUT = join(REPO, 'tests/e2e/out');
const DAY = 86_400_000;

const local = (s: string) => new Date(s).toISOString();
const file = (content: string) => ({ content: Buffer.from(content), modified: local(CLOCK) });

let saved: { sessions: unknown; vault: unknown };
beforeAll(() => {
  const d = rig.svc.data;
  saved = { sessions: d.sessions.org_northwind, vault: d.vault.org_northwind };
});
afterEach(() => {
  rig.svc.data.sessions.org_northwind = saved.sessions;
  rig.svc.data.vault.org_northwind = saved.vault;
});

function arrange(): void {
  const d = rig.svc.data;
  d.sessions.org_northwind = [
    { id: 's1', started_at: local('2026-03-04T08:00:00'), user_id: d.user.id },
    { id: 's2', started_at: local('2026-03-03T09:00:00'), user_id: d.user.id },
    { id: 's3', started_at: local('2026-03-03T11:00:00'), user_id: d.user.id },
    { id: 's4', started_at: local('2026-02-20T09:00:00'), user_id: d.user.id },
  ];
  rig.svc.switches.respond({
    method: 'GET',
    path: '/api/mobile/nextsteps',
    status: 200,
    body: { sections: [{ title: 'This week', steps: [{ text: 'a', checked: true }, { text: 'b', completed: true }] }, { tasks: [{ text: 'c', done: true }, { text: 'd' }] }] },
  });
  rig.svc.switches.respond({
    method: 'GET',
    path: '/api/mobile/risks',
    status: 200,
    body: { risks: [{ severity: 'critical' }, { severity: 'High' }, { sev: 'high' }, { level: 'moderate' }, { severity: 'low' }] },
  });
}

async function openReports(theme = 'dark'): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/reports', time: CLOCK, theme });
  await page.waitForSelector('.w3-reports');
  return page;
}

const bars = (page: Page) => page.$$eval('svg[aria-label="Sessions per period"] rect', (rs) => rs.map((r) => Number(r.getAttribute('height'))));
const barLabels = (page: Page) => texts(page, 'svg[aria-label="Sessions per period"] .w3-rep__label');
const stat = (page: Page, label: string) =>
  page.$eval(`.w3-rep__stat:has(.w3-rep__statlabel:text-is("${label}"))`, (e) => [e.querySelector('.w3-rep__statvalue')!.textContent, e.querySelector('.w3-rep__statsub')!.textContent]);
/** Whether the report shown is exactly one render of its whole text. */
const isOneRender = (page: Page, markdown: string) =>
  withProbe(page, (p, md: string) => document.querySelector('.w3-rep__out .w3md')!.innerHTML === p.markdown.renderMarkdown(md), markdown);
const chatBodies = () => rig.svc.log.filter('POST', '/api/mobile/chat').map((e) => e.body);

describe('Reports', () => {
  it('shows the dashboard of the vault, per window', async () => {
    arrange();
    // The sample's notes folder: files directly inside it.
    const files = Object.keys(rig.svc.data.vault.org_northwind).filter((p) => /^notes\/[^/]+$/.test(p)).length;
    const page = await openReports();
    // The five loads go out together.
    await waitFor(() => ['/api/mobile/sessions', '/api/mobile/vault/tree', '/api/mobile/nextsteps', '/api/mobile/projects', '/api/mobile/risks'].every((p) => rig.svc.log.count('GET', p) > 0), 10_000, 'the loads');
    expect(rig.svc.log.filter('GET', '/api/mobile/vault/tree').filter((e) => e.query === '?prefix=notes&org=org_northwind')).toHaveLength(1);
    expect(rig.svc.log.filter('GET', '/api/mobile/sessions').map((e) => e.query)).toContain('');

    await waitForText(page, '.w3-rep__total', '3');
    expect(await text(page, '.w3-rep__kicker')).toBe('Sessions · this week');
    expect(await text(page, '.w3-rep__pill')).toBe('active');
    expect(await barLabels(page)).toEqual(['Th', 'Fr', 'Sa', 'Su', 'Mo', 'Tu', 'We']);
    expect(await bars(page)).toEqual([2, 2, 2, 2, 2, 106, 53]);
    expect(await page.$$eval('svg[aria-label="Sessions per period"] rect', (rs) => rs.map((r) => r.getAttribute('fill')))).toEqual([
      ...Array(5).fill('var(--accent-soft)'),
      'var(--accent)',
      'var(--accent-soft)',
    ]);

    await waitFor(async () => (await stat(page, 'Tasks done'))[0] === '3', 10_000, 'the tasks');
    await waitFor(async () => (await stat(page, 'Notes'))[0] !== '—', 10_000, 'the notes');
    expect(await stat(page, 'Notes')).toEqual([String(files), 'in your vault']);
    expect(await stat(page, 'Tasks done')).toEqual(['3', '1 still open']);
    expect(await stat(page, 'Sessions')).toEqual(['4', 'all time']);
    await waitFor(async () => (await stat(page, 'Projects'))[0] !== '0', 10_000, 'the projects');
    expect((await stat(page, 'Projects'))[1]).toBe('active');
    expect(await text(page, '.w3-rep__pct')).toBe('75%');
    expect(await texts(page, '.w3-rep__donecounts span')).toEqual(['3 done', '1 open']);
    expect(await page.$eval('svg[aria-label="Session trend line"] path:nth-of-type(2)', (p) => p.getAttribute('d'))).toMatch(/^M22 118 /);

    await waitForText(page, '.w3-rep__riskhead .tag', '4 total');
    expect(await texts(page, '.w3-rep__sevrow .w3-rep__sevcount')).toEqual(['1', '2', '0', '1']);
    expect(await page.$$eval('.w3-rep__sevbar', (bs) => bs.map((b) => (b as HTMLElement).style.width))).toEqual(['50%', '100%', '0%', '50%']);

    mkdirSync(OUT, { recursive: true });
    await page.screenshot({ path: join(OUT, 'reports-dark.png'), fullPage: true });

    await page.click('[role="tablist"][aria-label="Window"] >> role=tab[name="Month"]');
    await waitForText(page, '.w3-rep__kicker', 'Sessions · this month');
    expect(await text(page, '.w3-rep__total')).toBe('4');
    expect(await barLabels(page)).toEqual(['2/5', '2/12', '2/19', '2/26']);
    await page.click('[role="tablist"][aria-label="Window"] >> role=tab[name="Year"]');
    await waitForText(page, '.w3-rep__kicker', 'Sessions · this year');
    expect(await barLabels(page)).toEqual(['Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec', 'Jan', 'Feb']);
    await page.close();
  });

  it('falls back per figure: quiet week, folders as notes, no tasks, no severity card', async () => {
    const d = rig.svc.data;
    d.sessions.org_northwind = [{ id: 'old', started_at: local('2026-01-01T09:00:00'), user_id: d.user.id }];
    d.vault.org_northwind = { 'notes/atlas/a.md': file('# A'), 'notes/field/b.md': file('# B') };
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/nextsteps', status: 500, body: 'down' });
    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/risks', status: 500, body: 'down' });
    const page = await openReports('light');
    await waitForText(page, '.w3-rep__pill', 'quiet');
    await waitFor(async () => (await stat(page, 'Notes'))[0] === '2', 10_000, 'the folder count');
    await waitFor(async () => (await stat(page, 'Tasks done'))[0] === '0', 10_000, 'the tasks');
    expect(await page.$('.w3-rep__done')).toBeNull();
    expect(await page.$('.w3-rep__risks')).toBeNull();
    await page.screenshot({ path: join(OUT, 'reports-light.png'), fullPage: true });
    await page.close();
  });

  it('streams a weekly report, saves it into the vault twice as one file, and opens it', async () => {
    const page = await openReports();
    const [first, gate] = [rig.svc.chat.gate(), rig.svc.chat.gate()];
    rig.svc.chat.scripts.push([first, { delta: '# Weekly ' }, gate, { delta: 5 }, 'data: not json\n\n', { delta: 'rollup\n\n- **Atlas** on track' }, { done: true }]);
    await page.click('.w3-tmpl__btn:text-is("Weekly rollup")');
    await page.click('.w3-rep__go');
    await first.reached;
    await waitForText(page, '.w3-rep__grounding', 'Grounding on your vault…');
    expect(await page.$('.w3-rep__out')).toBeNull();
    first.release();
    await gate.reached;
    await waitForText(page, '.w3-rep__out h1', 'Weekly');
    expect(await page.$('.w3-rep__grounding')).toBeNull();
    expect(await text(page, '.w3-rep__go')).toBe('Generating…');
    expect(await page.$eval('.w3-rep__go', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    expect(await page.$('.w3-rep__actions')).toBeNull();
    gate.release();
    await waitForText(page, '.w3-rep__go', 'Generate report');
    expect(await text(page, '.w3-rep__out h1')).toBe('Weekly rollup');
    expect(await text(page, '.w3-rep__out strong')).toBe('Atlas');
    expect(await isOneRender(page, '# Weekly rollup\n\n- **Atlas** on track')).toBe(true);

    const bodies = chatBodies();
    expect(bodies).toHaveLength(1);
    const prompt = JSON.parse(bodies[0]).prompt as string;
    expect(bodies[0]).toBe(JSON.stringify({ prompt }));
    const date = new Date(CLOCK).toISOString().slice(0, 10);
    expect(prompt.startsWith(`Write a WEEKLY ROLLUP report for the whole vault, for the week ending ${date}`)).toBe(true);

    const path = `reports/weekly-rollup-${date}.md`;
    const reports = () => Object.keys(rig.svc.data.vault.org_northwind).filter((p) => p.startsWith('reports/')).sort();
    const before = reports();
    for (let i = 1; i <= 2; i++) {
      await page.click('button:text-is("Save to vault")');
      await waitFor(() => rig.svc.log.count('PUT', '/api/mobile/vault/file') === i, 10_000, `save ${i}`);
    }
    const put = rig.svc.log.last('PUT', '/api/mobile/vault/file')!;
    expect(put.query).toBe(`?path=${encodeURIComponent(path)}&org=org_northwind`);
    expect(put.headers['content-type']).toBe('text/markdown; charset=utf-8');
    expect(put.headers['x-lyrvan-mutation-id']).toBeUndefined();
    expect(reports()).toEqual([...before, path].sort());
    expect(rig.svc.data.vault.org_northwind[path].content.toString()).toBe('# Weekly rollup\n\n- **Atlas** on track');

    await waitForText(page, '.w3-rep__savedchip', `▦ ${path}`);
    await page.click('.w3-rep__savedchip');
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/vault/file').some((e) => new URLSearchParams(e.query).get('path') === path), 10_000, 'the document');
    await page.click('button[title="Close canvas"]');
    await page.click('button:text-is("open in Files")');
    await waitFor(async () => (await hash(page)) === '#/files', 5_000, 'the Files route');
    await page.close();
  });

  it('shows failures, keeps a cut report, and renders hostile markdown inert', async () => {
    const page = await openReports();
    rig.svc.chat.scripts.push({ status: 500, body: 'model down' });
    await page.click('.w3-rep__go');
    await waitForText(page, '.w3-rep__error', 'api 500: model down');
    expect(await page.$('.w3-rep__out')).toBeNull();

    const gate = rig.svc.chat.gate();
    rig.svc.chat.scripts.push([{ delta: '## Partial\n\nKept text' }, gate, rig.svc.chat.CUT]);
    await page.click('.w3-rep__go');
    await waitForText(page, '.w3-rep__out h2', 'Partial');
    expect(await page.$('.w3-rep__error')).toBeNull();
    gate.release();
    await waitForText(page, '.w3-rep__go', 'Generate report');
    expect(await text(page, '.w3-rep__out h2')).toBe('Partial');
    expect(await page.$('button:text-is("Save to vault")')).not.toBeNull();

    rig.svc.chat.scripts.push([{ delta: 'Hi <img src=x onerror="window.__x=1"> <style>body{display:none}</style> **there**' }, { done: true }]);
    await page.click('.w3-rep__go');
    await waitForText(page, '.w3-rep__out strong', 'there');
    expect(await page.evaluate(() => (window as unknown as { __x?: unknown }).__x)).toBeUndefined();
    expect(await page.$$('.w3-rep__out style')).toHaveLength(0);
    expect(await page.$$eval('.w3-rep__out img', (is) => is.map((i) => i.getAttribute('onerror')))).toEqual([null]);
    expect(await page.evaluate(() => getComputedStyle(document.body).display)).not.toBe('none');
    expect(await isOneRender(page, 'Hi <img src=x onerror="window.__x=1"> <style>body{display:none}</style> **there**')).toBe(true);

    // A failed save shows its message and keeps the report.
    rig.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 507, body: 'vault full', times: 1 });
    await page.click('button:text-is("Save to vault")');
    await waitForText(page, '.w3-rep__error', 'api 507: vault full');
    expect(await text(page, '.w3-rep__out strong')).toBe('there');
    expect(await page.$('.w3-rep__saved')).toBeNull();
    await page.close();
  });

  it('prints the report alone, marking the body only around the print', async () => {
    const page = await openReports();
    rig.svc.chat.scripts.push([{ delta: '# Print me\n\n- one line' }, { done: true }]);
    await page.click('.w3-rep__go');
    await waitForText(page, '.w3-rep__out h1', 'Print me');
    await page.evaluate(() => {
      const w = window as unknown as { __during?: boolean; print: () => void };
      w.print = () => {
        w.__during = document.body.classList.contains('w3-printing');
      };
    });
    // The page's clock stands still from here, so the one-second fallback waits for runFor below.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click('button:text-is("Print / Export")');
    expect(await page.evaluate(() => (window as unknown as { __during?: boolean }).__during)).toBe(true);
    expect(await page.evaluate(() => document.body.classList.contains('w3-printing'))).toBe(true);

    await page.emulateMedia({ media: 'print' });
    await page.screenshot({ path: join(OUT, 'reports-print.png') });
    const shown = await page.evaluate(() =>
      [...document.querySelectorAll('body *')].filter((e) => getComputedStyle(e).visibility === 'visible' && e.getBoundingClientRect().width > 0).map((e) => e.tagName.toLowerCase()),
    );
    expect(shown).toEqual(['div', 'div', 'h1', 'ul', 'li']);
    await page.emulateMedia({ media: 'screen' });

    await page.clock.runFor(1000);
    expect(await page.evaluate(() => document.body.classList.contains('w3-printing'))).toBe(false);
    expect(await page.$('.w3-print-target')).toBeNull();
    await page.close();
  });
});
