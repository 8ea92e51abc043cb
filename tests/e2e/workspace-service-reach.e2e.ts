// The workspace tells the truth when the service is away: Home, Projects, the
// footer and the status say it cannot be reached instead of showing zeros and
// "synced", and everything comes back without a reload once it answers; a
// start while it is away fills the user in later. Also: an organisation
// without a vault says why it was not switched to, and voice input says when
// the web view cannot recognise speech.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor } from './harness';
import { openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();

const UNREACHABLE = 'The Lyrvan service cannot be reached';
const footer = (page: Page) => texts(page, '.plx-pr-foot .plx-pr-name, .plx-pr-foot .plx-pr-sub, .plx-pr-foot .plx-pr-live');
const status = (page: Page) => text(page, '.plx-pr-status');
const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = '#' + r), route);
const markPage = (page: Page) => page.evaluate(() => ((window as unknown as { __sameDocument: boolean }).__sameDocument = true));
const samePage = (page: Page) => page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument === true);
/** The page's probe waits between attempts: let its clock run past the longest. */
const letProbeRun = (page: Page) => page.clock.runFor(31_000);

const ANSWERED_HEADLINE = 'Good morning, Mira. You have 3 open next steps, and your vault holds 1 recorded session to draw on.';

describe('an unreachable service', () => {
  it('is reported by Home, Projects, the footer and the status, and the answered texts return without a reload', async () => {
    const page = await openWorkspace(rig);
    await waitForText(page, '.hm-headline', ANSWERED_HEADLINE);
    expect(await footer(page)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);
    expect(await status(page)).toBe('Ready · grounded in your vault');
    await markPage(page);

    rig.svc.switches.refuseConnections = true;
    await go(page, '/projects');
    await waitForText(page, '.pj-none', 'Could not load the projects — the Lyrvan service cannot be reached.');
    await waitFor(async () => (await texts(page, '.pj-tile b')).join() === '—,—,—', 10_000, 'the unknown figures');
    expect(await footer(page)).toEqual(['Mira Halden', 'Service cannot be reached · retrying', 'offline']);
    expect(await status(page)).toBe(UNREACHABLE);
    expect(rig.svc.log.entries.filter((e) => e.refused).length).toBeGreaterThan(0);

    // Back: Projects fills in where it stands.
    rig.svc.switches.refuseConnections = false;
    await letProbeRun(page);
    await waitFor(async () => (await texts(page, '.pj-tile b')).join() === '3,2,1', 10_000, 'the figures');
    await page.waitForSelector('.pj-none', { state: 'detached' });
    expect(await texts(page, '.pj-chip')).toEqual(['All work', 'Atlas launch', 'Field research', 'Website refresh']);
    await waitFor(async () => (await status(page)) === 'Ready · grounded in your vault', 5_000, 'the ready status');
    expect(await footer(page)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);

    rig.svc.switches.refuseConnections = true;
    await go(page, '/home');
    await waitForText(page, '.hm-headline', 'Good morning, Mira. You have — open next steps, and your vault holds — recorded sessions to draw on.');
    await waitFor(async () => (await texts(page, '.hm-note')).every((t) => t.startsWith('Could not load')), 10_000, 'every list refused');
    expect(await texts(page, '.hm-note')).toEqual([
      'Could not load your next steps — the Lyrvan service cannot be reached.',
      'Could not load your meetings — the Lyrvan service cannot be reached.',
      'Could not load your risks — the Lyrvan service cannot be reached.',
    ]);
    expect(await texts(page, '.hm-chip')).toEqual(['— open steps', '— meetings']);
    expect(await texts(page, '.hm-total b')).toEqual(['—', '—', '—']);
    const shown = await page.evaluate(() => document.querySelector('.plx-shell')!.textContent!);
    expect(shown).not.toMatch(/synced|Nothing open|No active risks|Ready · grounded|\b0 open/);

    // Back: Home fills in where it stands.
    rig.svc.switches.refuseConnections = false;
    await letProbeRun(page);
    await waitForText(page, '.hm-headline', ANSWERED_HEADLINE);
    // Each list fills in as its own answer comes: the headline's two may come before the meetings and the risks.
    await page.waitForSelector('.hm-note', { state: 'detached' });
    expect(await texts(page, '.hm-chip')).toEqual(['3 open steps', '3 meetings']);
    expect(await texts(page, '.hm-total b')).toEqual(['3', '1', '2']);
    expect(await footer(page)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);
    expect(await samePage(page)).toBe(true);
    await page.close();
  });

  it('is found while the window sits idle: the footer stops claiming "synced" after about 30 s without an answer', async () => {
    const page = await openWorkspace(rig);
    await waitForText(page, '.hm-headline', ANSWERED_HEADLINE);
    expect(await footer(page)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);
    rig.svc.switches.refuseConnections = true;
    const before = rig.svc.log.entries.length;
    await page.clock.runFor(31_000);
    await waitFor(async () => (await footer(page))[1] === 'Service cannot be reached · retrying', 10_000, 'the footer to say so');
    expect(rig.svc.log.entries.slice(before).filter((e) => e.refused).map((e) => e.path)[0]).toBe('/api/mobile/me');
    rig.svc.switches.refuseConnections = false;
    await letProbeRun(page);
    await waitFor(async () => (await footer(page))[1] === 'Sovereign vault · synced', 10_000, 'the footer back');
    await page.close();
  });

  it('met at start leaves the user unknown until the service answers, then shows them without a restart', async () => {
    rig.svc.switches.refuseConnections = true;
    const page = await openWorkspace(rig);
    await waitForText(page, '.hm-headline', /^Good morning, there\. You have — /);
    expect(await text(page, '.plx-tb-org')).toBe('Workspace');
    expect(await footer(page)).toEqual(['Your Lyrvan', 'Service cannot be reached · retrying', 'offline']);
    expect(await text(page, '.plx-pr-modelname')).toBe('Default model');
    expect(await page.$eval('button[aria-label="Just me"]', (b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await markPage(page);

    rig.svc.switches.refuseConnections = false;
    await letProbeRun(page);
    await waitForText(page, '.plx-tb-org', 'Northwind Studio');
    await waitForText(page, '.plx-pr-name', 'Mira Halden');
    await waitForText(page, '.hm-headline', ANSWERED_HEADLINE);
    await waitForText(page, '.plx-pr-modelname', 'Pallix Large');
    expect(await page.$eval('button[aria-label="Just me"]', (b) => (b as HTMLButtonElement).disabled)).toBe(false);
    await page.click('.plx-tb-proj');
    expect(await texts(page, '.plx-pop-proj .plx-pop-rowlabel')).toEqual(['All work', 'Atlas launch', 'Field research', 'Website refresh']);
    expect(await samePage(page)).toBe(true);
    await page.close();
  });
});

describe('choices the workspace cannot carry out', () => {
  it('says why an organisation without a vault did not become the active one', async () => {
    const page = await openWorkspace(rig);
    await waitForText(page, '.plx-tb-org', 'Northwind Studio');
    rig.svc.log.clear();
    await page.click('.plx-tb-org');
    await Promise.all([page.waitForEvent('load'), page.click('.plx-pop-row:has-text("Fernhill Collective")')]);
    await waitForToast(page, 'Fernhill Collective has no vault yet, so Lyrvan stays in Northwind Studio');
    expect(await text(page, '.plx-tb-org')).toBe('Northwind Studio');
    // The attempt reached the service: the page asked for the user with the chosen organisation.
    const asked = rig.svc.log.filter('GET', '/api/mobile/me').map((e) => e.headers['x-lyrvan-active-org']);
    expect(asked[0]).toBe('org_fernhill');
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.active.org'))).toBe('org_northwind');
    await page.close();
  });

  it('says so when the orb or the microphone is pressed where the web view has no speech recognition', async () => {
    const page = await openWorkspace(rig, {
      init: () => {
        delete (window as unknown as Record<string, unknown>).SpeechRecognition;
        delete (window as unknown as Record<string, unknown>).webkitSpeechRecognition;
      },
    });
    const said = "Voice input isn't available here — this web view has no speech recognition. Type instead.";
    for (const control of ['.plx-pr-orb', '.plx-pr-mic']) {
      await page.click(control);
      await waitForToast(page, said);
      expect(await text(page, '.plx-pr-status')).toBe('Ready · grounded in your vault');
      await page.clock.runFor(3_000);
      await page.waitForSelector('.plx-toast', { state: 'detached' });
    }
    await page.close();
  });
});
