// The Search surface in the built page against the local service: searches
// driven by the route and the scopes, the newest answer winning, tabs,
// snippets as text, where results and connections lead, failures, the help
// card and the layout at both sides of its breakpoint.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor, withProbe } from './harness';
import { hash, measure, openWorkspace, text, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const SEARCH = '/api/mobile/search';

const searches = () => rig.svc.log.filter('GET', SEARCH).map((e) => Object.fromEntries(new URLSearchParams(e.query)));
const titles = (page: Page) => texts(page, '.sr-item .sr-title');
const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = r), '#' + route);

async function openSearch(route = '/search'): Promise<Page> {
  const page = await openWorkspace(rig, { route });
  await page.waitForSelector('.sr-root');
  return page;
}

const result = (over: Record<string, unknown>) => ({
  kind: 'vault_file', title: '', snippet: '', path: '', ids: '', kind_label: '', node_id: '', connections: [], ...over,
});

describe('Search', () => {
  it('searches from the route once per query and scope, and adds "Just me" as the person filter', async () => {
    const page = await openSearch('/search?q=%20%20');
    await waitForText(page, '.sr-empty h2', 'Search your entire Lyrvan');
    expect(await texts(page, '.sr-example')).toEqual(['next steps', 'key decisions', 'risk registry', 'meeting notes']);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search');
    expect(searches()).toEqual([]);

    await page.fill('.sr-input', '  checklist ');
    await page.press('.sr-input', 'Enter');
    await waitForText(page, '.sr-stats-text', 'About 5 results (0.04s)');
    expect(await hash(page)).toBe('#/search?q=checklist');
    expect(searches()).toEqual([{ q: 'checklist', project: '', person: '', org: 'org_northwind' }]);
    await page.click('.sr-submit');
    await page.press('.sr-input', 'Enter');
    expect(searches().length).toBe(1);

    await page.click('button[aria-label="Just me"]');
    await waitForText(page, '.sr-stats-text', 'About 3 results (0.04s)');
    expect(searches()[1]).toEqual({ q: 'checklist', project: '', person: 'usr_mira', org: 'org_northwind' });
    expect(await text(page, '.sr-scope')).toBe('Just me');
    expect(await texts(page, '.sr-tab')).toEqual(['All3', 'Notes1', 'Plan1', 'Sessions1']);

    // Leaving and coming back keeps the answer and sends nothing.
    await go(page, '/home');
    await page.waitForSelector('main[data-nav-key="home"]');
    await go(page, '/search?q=checklist');
    await page.waitForSelector('.sr-item');
    expect(await page.inputValue('.sr-input')).toBe('checklist');
    expect(searches().length).toBe(2);

    await page.click('button[aria-label="Everyone"]');
    await waitForText(page, '.sr-stats-text', 'About 5 results (0.04s)');
    expect(await page.$('.sr-scope')).toBeNull();

    // A focused project searches again and shows its name in the chip.
    await page.click('.plx-tb-proj');
    await page.click('.plx-pop-proj .plx-pop-row:has-text("Atlas launch")');
    await waitFor(() => searches().length === 4, 5_000, 'the scoped search');
    expect(searches()[3]).toMatchObject({ q: 'checklist', project: 'prj_atlas', person: '' });
    await waitForText(page, '.sr-scope', 'Atlas launch');
    await page.close();
  });

  it('shows only the newest answer: a late first answer or failure changes nothing', async () => {
    const page = await openSearch();
    const hold = rig.svc.switches.hold({ method: 'GET', path: SEARCH, times: 1 });
    await go(page, '/search?q=pricing');
    await hold.arrived(1);
    await waitForText(page, '.sr-stats-text', 'Searching…');
    expect(await page.$$eval('.sr-skel-row', (r) => r.length)).toBe(5);
    await go(page, '/search?q=retro');
    await waitForText(page, '.sr-stats-text', 'About 1 result (0.04s)');
    expect(await titles(page)).toEqual(['retro.txt']);
    hold.release(0);
    await waitFor(() => rig.svc.log.filter('GET', SEARCH).every((e) => e.status !== 0), 5_000, 'the late answer');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await titles(page)).toEqual(['retro.txt']);
    expect(await text(page, '.sr-stats-text')).toBe('About 1 result (0.04s)');

    const second = rig.svc.switches.hold({ method: 'GET', path: SEARCH, times: 1 });
    await go(page, '/search?q=annual');
    await second.arrived(1);
    // The previous answer stays while the new one loads.
    expect(await titles(page)).toEqual(['retro.txt']);
    await go(page, '/search?q=budget');
    await waitFor(async () => (await titles(page)).join() === 'budget.csv', 5_000, 'the budget answer');
    second.fail(0, 500, 'late failure');
    await waitFor(() => rig.svc.log.filter('GET', SEARCH).every((e) => e.status !== 0), 5_000, 'the late failure');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await page.$('.sr-error')).toBeNull();
    expect(await titles(page)).toEqual(['budget.csv']);
    // One group: no tab row.
    expect(await page.$('[role="tablist"]')).toBeNull();
    await page.close();
  });

  it('shows snippets as text with the query marked, tabs in their order, and drops what is not a result', async () => {
    rig.svc.switches.respond({
      method: 'GET', path: SEARCH, status: 200, times: 1,
      body: {
        results: [
          result({ title: 'Markup', snippet: '<img src=x onerror="window.__x=1"> and IMG again', path: 'files/markup.html', ids: 'Files', kind_label: 'File' }),
          'not a result', null, 42,
          result({ kind: 'graph_entity', title: 'Ada Roux', kind_label: 'Person', snippet: 'Researcher.', connections: [{ label: 'Lisbon', kind: 'place', path: '', node_id: 'n_l' }] }),
          result({ title: 'Weekly', path: 'meetings/m42/summary.md', ids: 'Meetings', kind_label: 'Meeting', connections: 'several' }),
          result({ title: '', path: 'lists/reading.md', ids: 'Lists', kind_label: '' }),
          result({ kind: 'registry_item', title: 'Pallix Large', kind_label: 'LLM' }),
        ],
        took_ms: 'quick',
      },
    });
    const page = await openSearch('/search?q=%20img%20%20x%20');
    await page.waitForSelector('.sr-item');
    expect(await text(page, '.sr-stats-text')).toBe('About 5 results');
    const snippet = page.locator('.sr-item').first().locator('.sr-snippet');
    expect(await snippet.textContent()).toBe('<img src=x onerror="window.__x=1"> and IMG again');
    expect(await snippet.locator('mark.sr-hi').allTextContents()).toEqual(['img', 'x', 'x', 'IMG']);
    expect(await page.$$eval('.sr-snippet img', (i) => i.length)).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __x?: number }).__x)).toBeUndefined();

    expect(await texts(page, '.sr-tab')).toEqual(['All5', 'Meetings1', 'Files1', 'Lists1', 'People & Orgs1', 'Registry1']);
    expect(await texts(page, '.sr-item .sr-title')).toEqual(['Markup', 'Ada Roux', 'Weekly', 'reading.md', 'Pallix Large']);
    expect(await texts(page, '.sr-item .sr-badge')).toEqual(['File', 'Person', 'Meeting', 'Lists', 'LLM']);
    expect(await texts(page, '.sr-item .sr-crumb')).toEqual(['files › markup', 'Person', 'meetings › m42 › summary', 'lists › reading', 'LLM']);
    expect(await page.$$eval('.sr-item', (items) => items.map((i) => i.querySelectorAll('.sr-conn').length))).toEqual([0, 1, 0, 0, 0]);
    await page.click('.sr-tab:has-text("Lists")');
    expect(await titles(page)).toEqual(['reading.md']);
    await page.click('.sr-tab:has-text("All")');

    // The first graph entity is in the panel; a connection without a path becomes a card of its own.
    expect(await text(page, '.sr-panel-title')).toBe('Ada Roux');
    expect(await texts(page, '.sr-panel-conn')).toEqual(['Lisbon']);
    await page.click('.sr-item .sr-conn:has-text("Lisbon")');
    await waitForText(page, '.sr-panel-title', 'Lisbon');
    expect(await text(page, '.sr-panel-kind')).toBe('Place');
    expect(await text(page, '.sr-panel-none')).toBe('No connections in the graph yet.');
    await page.screenshot({ path: 'tests/e2e/out/search-surface.png' });
    await page.close();
  });

  it('opens each result where it belongs', async () => {
    const page = await openSearch('/search?q=atlas');
    await page.waitForSelector('.sr-item');
    expect(await text(page, '.sr-panel-title')).toBe('Jon Ebbesen');
    const open = async (title: string) => {
      await go(page, '/search?q=atlas');
      await page.waitForSelector('.sr-item');
      await page.click(`.sr-title:text-is("${title}")`);
    };
    await open('Atlas launch — kickoff');
    await waitFor(async () => (await hash(page)) === '#/notes?path=notes%2Fatlas%2Fkickoff.md', 5_000, 'the Notes route');
    await open('Atlas weekly');
    await waitFor(async () => (await hash(page)) === '#/meetings?id=mtg_atlas_weekly.md', 5_000, 'the Meetings route');
    await open('atlas-brief.pdf');
    await waitFor(async () => (await withProbe(page, (p) => p.openRequests.openRequest.value?.path)) === 'files/atlas-brief.pdf', 5_000, 'the open request');
    const trail = await page.evaluate(() => JSON.parse(localStorage.getItem('lyrvan.pallix.ctx.org_northwind') || '[]'));
    expect(trail[0]).toMatchObject({ id: 'files/atlas-brief.pdf', via: 'search', label: 'atlas-brief.pdf', kind: 'File' });
    // The document closed, the results have their side column back.
    await page.click('button[title="Close canvas"]');
    await open('Mira Halden');
    await waitForText(page, '.sr-panel-title', 'Mira Halden');
    expect(await hash(page)).toBe('#/search?q=atlas');
    await page.click('.sr-panel-conn:has-text("Atlas launch — kickoff")');
    await waitFor(async () => (await hash(page)) === '#/notes?path=notes%2Fatlas%2Fkickoff.md', 5_000, 'the connection route');

    await go(page, '/search?q=onboarding');
    await page.waitForSelector('.sr-tab');
    await page.click('.sr-tab:has-text("Plan")');
    await page.click('.sr-title:text-is("Write the onboarding checklist")');
    await waitFor(async () => (await hash(page)) === '#/plan', 5_000, 'the Plan route');
    await go(page, '/search?q=pallix');
    await page.waitForSelector('.sr-item');
    await page.click('.sr-title:text-is("Pallix Large")');
    await waitFor(async () => (await hash(page)) === '#/settings', 5_000, 'the settings route');
    await page.close();
  });

  it('asks to sign in again after a 401, shows other failures with "Try again", and clears the answer', async () => {
    const page = await openSearch('/search?q=atlas');
    await page.waitForSelector('.sr-item');
    rig.svc.log.clear();
    rig.svc.switches.respond({ method: 'GET', path: SEARCH, status: 401, body: { error: 'unauthenticated' }, times: 1 });
    await go(page, '/search?q=budget');
    await waitForText(page, '.sr-error h2', "Couldn't run your search");
    expect(await text(page, '.sr-error-text')).toBe('Your session expired. Please sign in again.');
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/me').some((e) => e.status === 200), 5_000, 'the sign-in check');
    await waitFor(() => withProbe(page, (p) => p.authState.authState.value === 'authed'), 5_000, 'still signed in');
    expect(rig.svc.log.count('GET', '/api/mobile/me')).toBe(1);
    expect(await page.$('.sr-stats')).toBeNull();
    expect(await page.$('.sr-panel')).toBeNull();

    // The 500 puts the service out of reach; its probe is held, so only "Try
    // again" runs the search again (the probe's answer would run it by itself).
    const probe = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/me' });
    rig.svc.switches.respond({ method: 'GET', path: SEARCH, status: 500, body: 'index offline', times: 1 });
    await go(page, '/search?q=retro');
    await waitForText(page, '.sr-error-text', 'Error: api 500: index offline');
    expect(await page.$('.sr-item')).toBeNull();
    await page.click('.sr-error button:has-text("Try again")');
    await page.waitForSelector('.sr-item');
    expect(searches().map((s) => s.q)).toEqual(['budget', 'retro', 'retro']);
    expect(await titles(page)).toEqual(['retro.txt']);
    probe.stop();

    await go(page, '/search?q=zzzz');
    await waitForText(page, '.sr-none h2', 'No results for “zzzz”');
    expect(await text(page, '.sr-none p')).toBe('Try different or fewer words, or clear the project scope.');
    await page.close();
  });

  it('inserts operator examples without searching, and lays the body out in two columns or, with too little room for the results, in one', async () => {
    const page = await openSearch('/search?q=atlas');
    await page.waitForSelector('.sr-panel');
    expect(await page.getAttribute('.sr-advanced', 'aria-expanded')).toBe('false');
    await page.click('.sr-advanced');
    expect(await page.getAttribute('.sr-advanced', 'aria-expanded')).toBe('true');
    expect(await page.$('.sr-panel')).toBeNull();
    expect(await texts(page, '.sr-help-group h4')).toEqual(['Phrases & logic', 'Filtering', 'Field scopes', 'Dates']);
    expect(await page.getAttribute('.sr-op-ex >> nth=0', 'title')).toBe('Insert: "climate policy"');
    expect(await text(page, '.sr-help-foot')).toBe(
      'Operators stack freely, e.g. filetype:pdf intitle:report after:2025-01-01 "quarterly earnings". The colon must touch its value (filetype:pdf, not filetype: pdf). Operator names are case-insensitive except OR. An unknown word:value is treated as plain text.',
    );
    rig.svc.log.clear();
    await page.click('.sr-help-foot .sr-op-ex');
    expect(await page.inputValue('.sr-input')).toBe('filetype:pdf intitle:report after:2025-01-01 "quarterly earnings"');
    await page.click('.sr-op-ex:text-is("-car")');
    expect(await page.inputValue('.sr-input')).toBe('-car');
    expect(searches()).toEqual([]);
    expect(await hash(page)).toBe('#/search?q=atlas');

    const body = await measure(page, '.sr-body', ['grid-template-columns', 'column-gap', 'max-width']);
    expect(body['column-gap']).toBe('32px');
    expect(body['max-width']).toBe('1120px');
    expect(String(body['grid-template-columns']).endsWith(' 320px')).toBe(true);
    const help = await measure(page, '.sr-help', ['position']);
    const main = await measure(page, '.sr-main');
    expect([help.position, help.top > main.top - 1, help.left > main.right]).toEqual(['sticky', true, true]);
    expect((await measure(page, '.sr-form')).width).toBeLessThanOrEqual(720);

    // 960 px leave the results less than 420 px beside the side column: one column.
    await page.setViewportSize({ width: 960, height: 900 });
    await waitFor(async () => (await measure(page, '.sr-help', ['position'])).position === 'static', 5_000, 'one column');
    const narrowHelp = await measure(page, '.sr-help', ['position']);
    const narrowMain = await measure(page, '.sr-main');
    expect([narrowHelp.position, narrowHelp.bottom <= narrowMain.top]).toEqual(['static', true]);
    await page.click('button[aria-label="Close advanced features"]');
    await page.waitForSelector('.sr-panel', { state: 'attached' });
    expect(await page.isVisible('.sr-panel')).toBe(false);
    // The knowledge panel waits behind its toggle and opens over the results.
    await page.click('button[aria-label="Knowledge panel"]');
    await page.waitForSelector('.sr-panel');
    expect(await text(page, '.sr-panel-title')).toBe('Jon Ebbesen');
    const panel = await measure(page, '.sr-panel');
    expect(panel.left).toBeLessThan(narrowMain.right);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.sr-panel', { state: 'hidden' });
    await page.close();
  });
});
