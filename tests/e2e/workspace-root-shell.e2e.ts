// The workspace frame in the built page against the local service: its sizes
// at 1360×900, the popovers, surface tabs and recent items, the text size
// across reloads, the palette key and service text shown as typed.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { localStorageOf, waitFor } from './harness';
import { hash, measure, openWorkspace, useRig, text, texts, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();

const tabKeys = (page: Page) => page.$$eval('.plx-tab', (els) => els.map((e) => e.getAttribute('data-key')));
const activeTab = (page: Page) => page.$eval('.plx-tab.is-active', (e) => e.getAttribute('data-key')).catch(() => null);
const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = '#' + r), route);

describe('workspace frame', () => {
  it('lays out the top bar, tab strip, surface, presence panel, drawer and toast at their sizes', async () => {
    const nine = Array.from({ length: 9 }, (_, i) => ({ kind: 'doc', id: `notes/n${i}.md`, label: `n${i}.md`, target: `notes/n${i}.md`, at: i }));
    const page = await openWorkspace(rig, { route: '/plan', storage: { 'lyrvan.pallix.recents.org_northwind': JSON.stringify(nine) } });
    const bar = await measure(page, '.plx-topbar', ['z-index', 'border-bottom-width', 'backdrop-filter']);
    expect([bar.left, bar.top, bar.width, bar.height, bar['z-index'], bar['border-bottom-width'], bar['backdrop-filter']]).toEqual([0, 0, 1016, 58, '40', '1px', 'blur(16px)']);
    const presence = await measure(page, '.plx-presence');
    expect([presence.left, presence.top, presence.width, presence.height]).toEqual([1016, 0, 344, 900]);
    const tabs = await measure(page, '.plx-tabs');
    expect([tabs.left, tabs.top, tabs.width, tabs.height]).toEqual([0, 58, 1016, 42]);
    const area = await measure(page, '.plx-surface-area', ['overflow-y', 'animation-name']);
    // Reduced motion (asked for by these tabs) removes the surface's entrance.
    expect([area.top, area.height, area['overflow-y'], area['animation-name']]).toEqual([100, 800, 'auto', 'none']);
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    expect(await measure(page, '.plx-surface-area', ['animation-name', 'animation-duration', 'animation-timing-function'])).toMatchObject({
      'animation-name': 'lyvdFadeUp', 'animation-duration': '0.32s', 'animation-timing-function': 'cubic-bezier(0.16, 1, 0.3, 1)',
    });
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const orb = await measure(page, '.plx-orb');
    expect([orb.width, orb.height]).toEqual([184, 184]);
    expect(await page.$eval('.plx-orb', (c) => [(c as HTMLCanvasElement).width, (c as HTMLCanvasElement).height])).toEqual([184, 184]);

    // Every control of the top bar sits inside the left column, none over the presence panel.
    const controls = await page.$$eval('.plx-topbar > *', (els) => els.map((e) => e.getBoundingClientRect().right));
    expect(Math.max(...controls)).toBeLessThanOrEqual(1016 - 12);
    const search = await measure(page, '.plx-tb-search');
    expect(search.width).toBeGreaterThanOrEqual(220);
    for (const sel of ['button[title="Situation panel"]', '.plx-tb-theme']) {
      const b = await measure(page, sel);
      expect([sel, b.width, b.height]).toEqual([sel, 34, 34]);
    }

    await page.click('button[title="Situation panel"]');
    const drawer = await measure(page, '.plx-situ', ['padding-top', 'padding-left', 'padding-right', 'padding-bottom', 'z-index', 'animation-name']);
    expect([drawer.left, drawer.top, drawer.width, drawer.height]).toEqual([0, 0, 340, 900]);
    expect([drawer['padding-top'], drawer['padding-left'], drawer['padding-right'], drawer['padding-bottom'], drawer['z-index'], drawer['animation-name']]).toEqual([
      '22px', '22px', '22px', '30px', '51', 'none', // no slide under reduced motion
    ]);
    expect(await measure(page, '.plx-scrim', ['z-index', 'background-color'])).toMatchObject({ width: 1360, height: 900, 'z-index': '50', 'background-color': 'rgba(0, 0, 0, 0.28)' });
    expect(await page.$eval('button[title="Situation panel"]', (b) => b.classList.contains('is-on'))).toBe(true);
    // The sample organisation's day, and the first six of the recent items (Plan, then eight documents).
    await waitForText(page, '.plx-situ-sentence', 'You have 3 open steps, 3 meetings.');
    expect(await texts(page, '.plx-situ-counts span')).toEqual(['3 open', '3 meetings', '2 risks']);
    expect(await text(page, '.plx-situ-greet')).toBe('Hello, Mira');
    expect(await texts(page, '.plx-situ-sec:first-of-type .plx-situ-rowlabel')).toEqual(['Plan', 'n0.md', 'n1.md', 'n2.md', 'n3.md', 'n4.md']);
    expect(await page.$eval('.plx-situ-nav.is-active', (e) => e.textContent)).toBe('Plan');
    await page.mouse.click(1200, 450);
    await page.waitForSelector('.plx-situ', { state: 'detached' });

    // The page's clock stands still while the toast is measured: it lives 2.4 s.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click('.plx-tb-new');
    await page.click('.plx-pop-new .plx-pop-row:has-text("Document")');
    await waitForToast(page, 'New document · opening Document');
    const toast = await measure(page, '.plx-toast');
    expect(toast.bottom).toBe(900 - 26);
    expect(Math.abs(toast.left + toast.width / 2 - 680)).toBeLessThanOrEqual(0.5);
    expect(await measure(page, '.plx-toast-lane', ['z-index'])).toMatchObject({ 'z-index': '95' });
    await page.clock.resume(); // the clock is the browser context's, shared with the next tests
    expect(await hash(page)).toBe('#/documents?new=1');
    await page.close();
  });

  it('opens one popover at a time, places each at its size, and closes it from outside or with Escape', async () => {
    const page = await openWorkspace(rig);
    const place = async (button: string, box: string) => {
      await page.click(button);
      await page.waitForSelector(box);
      const wrap = await page.$eval(box, (el) => {
        const r = el.parentElement!.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top };
      });
      const b = await measure(page, box, ['z-index', 'padding-top', 'border-top-left-radius', 'backdrop-filter', 'animation-name']);
      return { width: b.width, dx: b.left - wrap.left, dr: wrap.right - b.right, dy: b.top - wrap.top, z: b['z-index'], pad: b['padding-top'], radius: b['border-top-left-radius'], blur: b['backdrop-filter'], anim: b['animation-name'] };
    };
    const look = { z: '41', pad: '6px', radius: '13px', blur: 'blur(20px)', anim: 'lyvdPop' };
    expect(await place('.plx-tb-org', '.plx-pop-org')).toMatchObject({ width: 232, dx: 0, dy: 42, ...look });
    // Pressing New while the organisation popover is open switches to New.
    expect(await place('.plx-tb-new', '.plx-pop-new')).toMatchObject({ width: 244, dr: 0, dy: 42, ...look });
    expect(await page.$$('.plx-pop')).toHaveLength(1);
    expect(await text(page, '.plx-pop-new .plx-sechead')).toBe('Create in All work');
    expect(await texts(page, '.plx-pop-new .plx-pop-rowlabel')).toEqual(['Document', 'Research', 'Note', 'Task', 'List', 'Meeting', 'File', 'Project']);
    // Its own button closes it again.
    await page.click('.plx-tb-new');
    expect(await page.$$('.plx-pop')).toHaveLength(0);

    expect(await place('.plx-tb-proj', '.plx-pop-proj')).toMatchObject({ width: 232, dx: 0, dy: 42, ...look });
    expect(await texts(page, '.plx-pop-proj .plx-pop-row')).toEqual(['All work', 'Atlas launch2', 'Field research0', 'Website refresh0']);
    await page.mouse.click(500, 600); // a pointer-down on the surface
    await page.waitForSelector('.plx-pop', { state: 'detached' });

    expect(await place('.plx-tb-theme', '.plx-pop-theme')).toMatchObject({ width: 244, dr: 0, dy: 42, ...look });
    expect(await texts(page, '.plx-pop-theme .plx-theme')).toEqual(['Dark', 'Light', 'Pastel', 'Natural']);
    expect(await page.$$eval('.plx-swatch', (els) => els.map((e) => [e.getAttribute('title'), getComputedStyle(e).width]))).toEqual([
      ['cyan', '30px'], ['violet', '30px'], ['amber', '30px'], ['lime', '30px'], ['red', '30px'],
    ]);
    // Choosing a theme or an accent keeps the popover open.
    await page.click('.plx-theme:has-text("Light")');
    await page.click('.plx-swatch[title="violet"]');
    expect(await page.$$('.plx-pop-theme')).toHaveLength(1);
    expect(await page.evaluate(() => [document.documentElement.dataset.pallixTheme, localStorage.getItem('lyrvan-accent')])).toEqual(['light', 'violet']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.plx-pop', { state: 'detached' });

    // Choosing a project focuses the workspace and closes the popover.
    await page.click('.plx-tb-proj');
    await page.click('.plx-pop-proj .plx-pop-row:has-text("Field research")');
    expect(await page.$$('.plx-pop')).toHaveLength(0);
    expect(await text(page, '.plx-tb-proj')).toBe('Field research');
    expect(await page.$eval('.plx-tb-sq', (e) => e.classList.contains('is-on'))).toBe(true);

    // The person scope: "Just me" and back.
    expect(await page.$eval('.plx-seg[role="group"]', (e) => e.getAttribute('title'))).toBe('Everyone in this workspace');
    await page.click('button[aria-label="Just me"]');
    expect(await page.$eval('.plx-seg[role="group"]', (e) => e.getAttribute('title'))).toBe('Scoped to just you');
    await page.close();
  });

  it('lists the organisations, switches by reloading, and reads "Workspace" without any', async () => {
    // Only organisations with a vault pod can be the active one.
    rig.svc.data.orgs[1].has_pod = true;
    const page = await openWorkspace(rig);
    await waitForText(page, '.plx-tb-org', 'Northwind Studio');
    await page.click('.plx-tb-org');
    expect(await texts(page, '.plx-pop-org .plx-pop-rowlabel')).toEqual(['Northwind Studio', 'Fernhill Collective']);
    expect(await page.$$eval('.plx-pop-org .plx-pop-row', (rows) => rows.map((r) => !!r.querySelector('svg') && r.classList.contains('is-sel')))).toEqual([true, false]);
    await Promise.all([page.waitForEvent('load'), page.click('.plx-pop-row:has-text("Fernhill Collective")')]);
    await waitForText(page, '.plx-tb-org', 'Fernhill Collective', 15_000);
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.active.org'))).toBe('org_fernhill');
    await page.close();
    rig.svc.data.orgs[1].has_pod = false;

    rig.svc.switches.respond({ path: '/api/mobile/me', status: 200, body: { user_id: 'usr_mira', name: 'Mira Halden', orgs: [] } });
    const lonely = await openWorkspace(rig);
    await waitForText(lonely, '.plx-pr-name', 'Mira Halden');
    expect(await text(lonely, '.plx-tb-org')).toBe('Workspace');
    await lonely.click('.plx-tb-org');
    expect(await text(lonely, '.plx-pop-org .plx-pop-empty')).toBe('Only one workspace');
    await lonely.close();
  });

  it('keeps a tab per visited surface, closes tabs towards their neighbour, and records recent items', async () => {
    const stored = [
      { kind: 'doc', id: 'notes/welcome.md', label: 'welcome.md', target: 'notes/welcome.md', at: 1 },
      { kind: 'surface', id: 'files', label: 'Files', target: '/files', at: 2 },
    ];
    const page = await openWorkspace(rig, { route: '/plan', storage: { 'lyrvan.pallix.recents.org_northwind': JSON.stringify(stored) } });
    await page.waitForSelector('.plx-tab');
    // Started on Plan: the stored items stay, Plan goes first.
    const recents = JSON.parse((await localStorageOf(page))['lyrvan.pallix.recents.org_northwind']);
    expect(recents.map((r: { id: string }) => r.id)).toEqual(['plan', 'notes/welcome.md', 'files']);

    for (const route of ['/files', '/home', '/notes', '/files', '/plan?view=board']) await go(page, route);
    await waitFor(async () => (await activeTab(page)) === 'plan', 5_000, 'Plan active');
    expect(await tabKeys(page)).toEqual(['plan', 'files', 'notes']);
    expect(await text(page, '.plx-tabs-closeall')).toBe('Close all tabs');

    // Closing a tab that is not active changes nothing else.
    await page.click('.plx-tab[data-key="files"] .plx-tab-close');
    expect([await tabKeys(page), await hash(page)]).toEqual([['plan', 'notes'], '#/plan?view=board']);

    await go(page, '/files');
    await go(page, '/notes');
    await waitFor(async () => (await activeTab(page)) === 'notes', 5_000, 'Notes active');
    expect(await tabKeys(page)).toEqual(['plan', 'notes', 'files']);
    // The active middle tab: its neighbour moves into its place and opens.
    await page.click('.plx-tab[data-key="notes"] .plx-tab-close');
    await waitFor(async () => (await hash(page)) === '#/files', 5_000, 'Files');
    expect(await tabKeys(page)).toEqual(['plan', 'files']);
    // The active last tab: the new last one opens.
    await page.click('.plx-tab[data-key="files"] .plx-tab-close');
    await waitFor(async () => (await hash(page)) === '#/plan', 5_000, 'Plan');
    // The only tab: Home, and the strip goes away.
    await page.click('.plx-tab[data-key="plan"] .plx-tab-close');
    await waitFor(async () => (await hash(page)) === '#/home', 5_000, 'Home');
    await page.waitForSelector('.plx-tabs', { state: 'detached' });

    await go(page, '/ask');
    await go(page, '/home');
    await page.waitForSelector('.plx-tab[data-key="ask"]');
    await page.click('.plx-tabs-closeall');
    await page.waitForSelector('.plx-tabs', { state: 'detached' });
    const after = JSON.parse((await localStorageOf(page))['lyrvan.pallix.recents.org_northwind']);
    expect(after.map((r: { id: string }) => r.id)).toEqual(['ask', 'plan', 'files', 'notes', 'notes/welcome.md']);
    await page.close();
  });

  it('steps the text size within its limits and keeps it across a reload', async () => {
    const page = await openWorkspace(rig);
    const zoomButton = () => text(page, '.plx-zoom');
    const rootZoom = () => page.evaluate(() => [document.documentElement.style.zoom, localStorage.getItem('lyrvan.pallix.zoom')]);
    expect([await zoomButton(), ...(await rootZoom())]).toEqual(['100%', '1', '1']);
    for (let i = 0; i < 7; i++) {
      if (i < 6) await page.click('button[title="Larger text"]');
      // However large the text, the whole top bar stays inside the left column.
      const right = await page.$$eval('.plx-topbar > *', (els) => Math.max(...els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.getBoundingClientRect().right)));
      const column = await page.$eval('.plx-left', (e) => e.getBoundingClientRect().right);
      expect(right).toBeLessThanOrEqual(column);
    }
    expect([await zoomButton(), ...(await rootZoom())]).toEqual(['160%', '1.6', '1.6']);
    expect(await page.$eval('button[title="Larger text"]', (b) => [(b as HTMLButtonElement).disabled, getComputedStyle(b).opacity])).toEqual([true, '0.4']);
    expect(await page.$eval('.plx-zoom', (b) => b.getAttribute('title'))).toBe('Text size 160% · reset');
    await page.reload();
    await page.waitForSelector('.plx-zoom');
    expect([await zoomButton(), ...(await rootZoom())]).toEqual(['160%', '1.6', '1.6']);
    await page.click('.plx-zoom');
    expect([await zoomButton(), ...(await rootZoom())]).toEqual(['100%', '1', '1']);
    await page.close();

    for (const [stored, shown] of [['2', '100%'], ['big', '100%'], ['0.8', '80%']] as const) {
      const tab = await openWorkspace(rig, { storage: { 'lyrvan.pallix.zoom': stored } });
      expect(await tab.$eval('.plx-zoom', (e) => e.textContent)).toBe(shown);
      if (stored === '0.8') {
        expect(await tab.$eval('button[title="Smaller text"]', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
        await tab.click('button[title="Larger text"]');
        expect(await tab.evaluate(() => localStorage.getItem('lyrvan.pallix.zoom'))).toBe('0.9');
      }
      await tab.close();
    }
  });

  it('toggles the command palette with Ctrl+K once per press', async () => {
    const page = await openWorkspace(rig);
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk-input:focus');
    expect(await page.$$('.cmdk')).toHaveLength(1);
    await page.keyboard.type('new note');
    await page.click('.cmdk-item:has(.cmdk-item-title:text-is("New note"))');
    await waitForToast(page, 'New note · opening Notes');
    expect(await hash(page)).toBe('#/notes');
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk');
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.cmdk', { state: 'detached' });
    await page.click('.plx-tb-search');
    await page.waitForSelector('.cmdk-input:focus');
    await page.close();
  });

  it('shows service text as typed, never as markup', async () => {
    const data = rig.svc.data;
    const saved = { user: data.user.name, org: data.orgs[0].name, project: data.projects.org_northwind[0].name };
    data.user.name = '<b>x</b> Roux';
    data.orgs[0].name = '<img src=x onerror="window.__hit=1">Northwind';
    data.projects.org_northwind[0].name = '<i>Atlas</i>';
    try {
      const page = await openWorkspace(rig);
      await waitForText(page, '.plx-pr-name', '<b>x</b> Roux');
      await waitForText(page, '.hm-headline', /^Good morning, <b>x<\/b>\. You have/);
      expect(await text(page, '.plx-tb-org')).toBe('<img src=x onerror="window.__hit=1">Northwind');
      await page.click('.plx-tb-proj');
      expect(await texts(page, '.plx-pop-proj .plx-pop-rowlabel')).toContain('<i>Atlas</i>');
      await page.click('button[title="Situation panel"]');
      await waitForText(page, '.plx-situ-greet', 'Hello, <b>x</b>');
      const markup = await page.evaluate(() => [
        document.querySelectorAll(':is(.plx-pr-name, .hm-headline, .plx-tb-org, .plx-pop-proj, .plx-situ-greet) :is(b, i, img)').length,
        document.querySelectorAll('img[src="x"]').length,
        (window as unknown as { __hit?: number }).__hit ?? 0,
      ]);
      expect(markup).toEqual([0, 0, 0]);
      await page.close();
    } finally {
      data.user.name = saved.user;
      data.orgs[0].name = saved.org;
      data.projects.org_northwind[0].name = saved.project;
    }
  });
});
