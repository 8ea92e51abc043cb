// The Projects surface in the built page against the local service: the focus
// chips, figures for each focus with the newest focus winning, the requests
// it sends, and the page without projects.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor } from './harness';
import { measure, openWorkspace, useRig, text, texts, waitForText } from './workspace-root-helpers';

const rig = useRig();

const figures = (page: Page) => texts(page, '.pj-tile b');
const sessionQueries = () => rig.svc.log.filter('GET', '/api/mobile/sessions').map((e) => e.query);

async function projectsPage(): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/projects' });
  await page.waitForSelector('.pj-chip:nth-child(2)');
  await waitFor(async () => !(await figures(page)).includes('…'), 10_000, 'the figures');
  return page;
}

describe('Projects', () => {
  it('shows the focus chips and the figures of all work, and the top bar follows the chosen focus', async () => {
    const page = await projectsPage();
    expect(await texts(page, '.pj-chip')).toEqual(['All work', 'Atlas launch', 'Field research', 'Website refresh']);
    expect(await page.$$eval('.pj-chip', (els) => els.map((e) => e.classList.contains('is-sel')))).toEqual([true, false, false, false]);
    expect(await text(page, '.pj-title')).toBe('All work');
    expect(await text(page, '.pj-line')).toBe('Everything is scoped to this project · Zuvova-DO-Devedir loaded');
    // Three next steps (two plan tasks and a meeting action), two risks, one session of Mira's.
    expect(await figures(page)).toEqual(['3', '2', '1']);
    expect(await texts(page, '.pj-tile span')).toEqual(['Next Steps', 'Open risks', 'Sessions']);
    expect(sessionQueries()).toContain('?scope=user');
    expect(await texts(page, '.pj-jumpbtn')).toEqual(['Plan', 'Memory', 'Ask', 'Notes', 'Files', 'Reports']);

    await page.click('.pj-chip:has-text("Field research")');
    await waitForText(page, '.pj-title', 'Field research');
    expect(await text(page, '.plx-tb-proj')).toBe('Field research');
    await waitFor(async () => (await figures(page))[2] === '0', 5_000, 'the Field research figures');

    await page.click('.pj-jumpbtn:has-text("Memory")');
    expect(await page.evaluate(() => location.hash)).toBe('#/sessions');
    await page.close();
  });

  it('shows the figures of the focus chosen last while the answers for the one before are late', async () => {
    const page = await projectsPage();
    // The next three requests (the Atlas launch figures) are held back.
    const held = ['/api/mobile/nextsteps', '/api/mobile/risks', '/api/mobile/sessions'].map((path) => rig.svc.switches.hold({ method: 'GET', path, times: 1 }));
    rig.svc.log.clear();
    await page.click('.pj-chip:has-text("Atlas launch")');
    await waitForText(page, '.pj-title', 'Atlas launch');
    expect(await figures(page)).toEqual(['…', '…', '…']);
    await page.click('.pj-chip:has-text("Field research")');
    await waitFor(async () => (await figures(page)).join() === '3,2,0', 5_000, 'the Field research figures');
    // Atlas launch's answers (one session) arrive after and are dropped.
    for (const hold of held) hold.stop();
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/sessions').every((e) => e.status !== 0), 5_000, 'the late answers');
    await page.clock.runFor(200);
    expect(await figures(page)).toEqual(['3', '2', '0']);
    expect(sessionQueries()).toEqual(['?scope=user&project=prj_atlas', '?scope=user&project=prj_field']);

    rig.svc.log.clear();
    await page.click('.pj-chip:has-text("All work")');
    await waitFor(async () => (await figures(page)).join() === '3,2,1', 5_000, 'the all-work figures');
    expect(sessionQueries()).toEqual(['?scope=user']);
    await page.close();
  });

  it('lays out chips and tiles at their sizes', async () => {
    const page = await projectsPage();
    expect(await measure(page, '.pj-root', ['padding-top', 'padding-left', 'padding-bottom'])).toMatchObject({ 'padding-top': '22px', 'padding-left': '28px', 'padding-bottom': '32px' });
    expect(await measure(page, '.pj-chip.is-sel', ['padding-top', 'padding-left', 'border-top-left-radius', 'font-size', 'font-weight', 'border-top-width'])).toMatchObject({
      'padding-top': '9px', 'padding-left': '15px', 'border-top-left-radius': '11px', 'font-size': '13px', 'font-weight': '600', 'border-top-width': '1px',
    });
    expect(await measure(page, '.pj-chip:not(.is-sel)', ['font-weight'])).toMatchObject({ 'font-weight': '500' });
    expect(await measure(page, '.pj-dot', ['border-top-left-radius'])).toMatchObject({ width: 8, height: 8, 'border-top-left-radius': '3px' });
    expect(await measure(page, '.pj-title', ['font-size'])).toMatchObject({ 'font-size': '26px' });
    const tiles = await page.$$eval('.pj-tile', (els) => els.map((e) => Math.round(e.getBoundingClientRect().width)));
    expect(new Set(tiles).size).toBe(1);
    expect(await measure(page, '.pj-tile b', ['font-size', 'font-weight'])).toMatchObject({ 'font-size': '30px', 'font-weight': '700' });
    expect(await measure(page, '.pj-jumpbtn', ['padding-top', 'padding-left', 'border-top-left-radius', 'font-size'])).toMatchObject({
      'padding-top': '9px', 'padding-left': '14px', 'border-top-left-radius': '10px', 'font-size': '12.5px',
    });
    await page.close();
  });

  it('without projects shows "All work" alone and says where to create one', async () => {
    const saved = rig.svc.data.projects.org_northwind;
    rig.svc.data.projects.org_northwind = [];
    try {
      const page = await openWorkspace(rig, { route: '/projects' });
      await waitForText(page, '.pj-none', 'No projects yet — create one from the console Projects screen.');
      expect(await texts(page, '.pj-chip')).toEqual(['All work']);
      await page.close();
    } finally {
      rig.svc.data.projects.org_northwind = saved;
    }
  });
});
