// Every built surface that shows a failed load loads again by itself once the
// service answers, where the user left it: the local service refuses
// connections under each surface, then takes them again, and the page's clock
// lets the reach probe find it. One tab walks all the surfaces.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { waitFor } from './harness';
import { openWorkspace, text, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();

const go = (page: Page, route: string) => page.evaluate((r) => (location.hash = '#' + r), route);

/** The service goes away; `meet` makes the surface fail to load and checks what it shows. */
async function away(meet: () => Promise<void>): Promise<void> {
  rig.svc.switches.refuseConnections = true;
  await meet();
}

/** The service is back; the probe's longest pause passes on the page's clock. */
async function back(page: Page): Promise<void> {
  rig.svc.switches.refuseConnections = false;
  await page.clock.runFor(31_000);
}

const until = (what: string, fn: () => Promise<boolean>) => waitFor(fn, 10_000, what);

describe('a surface that could not load', () => {
  it('loads again by itself when the service is back, keeping the folder, selection, open note and typed text', async () => {
    // Notes first: the note graph's one crawl meets the service away too.
    await away(async () => {});
    const page = await openWorkspace(rig, { route: '/notes?path=notes/welcome.md' });
    await waitForText(page, '.nt3-list .w3-empty p', "Couldn't reach the vault.");
    await waitForText(page, '.np-load-failed h3', 'Could not load note');
    expect(await texts(page, '.nt3-tree .nt3-folder .w3-node-name')).toEqual(['All notes']);
    expect(await page.locator('.nt3-tag').count()).toBe(0);
    await page.fill('.nt3-filter input', 'welcome');
    await back(page);
    await until('the note', async () => (await page.locator('.np-body').textContent())!.includes('Northwind'));
    expect(await page.locator('.np-title').inputValue()).toBe('Welcome to the Northwind vault');
    await until('the listed note', async () => (await texts(page, '.nt3-item .nt3-itemname')).join() === 'welcome');
    expect(await page.locator('.nt3-filter input').inputValue()).toBe('welcome');
    await until('the folders', async () => (await texts(page, '.nt3-tree .nt3-folder .w3-node-name')).includes('research'));
    await until('the tags', async () => (await page.locator('.nt3-tag').count()) > 0);

    // Files: the table, the tree and the preview of the selected file.
    await go(page, '/files');
    await page.click('[data-folder="files"] .fl3-nodebtn');
    await page.click('tr[data-fpath="files/config.yaml"]');
    await until('the preview', async () => (await page.locator('.fl3-preview-text').count()) === 1);
    const preview = await text(page, '.fl3-preview-text');
    await go(page, '/home');
    await away(async () => {
      await go(page, '/files');
      await waitForText(page, '.fl3-state h3', "Couldn't load this folder");
      await waitForText(page, '.fl3-preview-err', "Couldn't preview this file.");
      expect(await texts(page, '.fl3-tree-list .w3-node-name')).toEqual(['Vault']);
    });
    await back(page);
    await until('the preview back', async () => (await page.locator('.fl3-preview-text').count()) === 1);
    expect(await text(page, '.fl3-preview-text')).toBe(preview);
    await until('the rows', async () => (await page.$$('tr[data-fpath]')).length > 1);
    expect(await page.$$eval('tr[data-fpath].is-sel', (els) => els.map((e) => e.getAttribute('data-fpath')))).toEqual(['files/config.yaml']);
    expect(await texts(page, '.fl3-crumb')).toEqual(['Vault', 'files']);
    await until('the tree', async () => (await texts(page, '.fl3-tree-list .w3-node-name')).includes('notes'));

    // Search: the search that failed runs again; the field keeps the next query being typed.
    await away(async () => {
      await go(page, '/search?q=interviews');
      await waitForText(page, '.sr-error h2', "Couldn't run your search");
    });
    await page.fill('input[placeholder="Search your entire Lyrvan…"]', 'pilot fee');
    await back(page);
    await until('the results', async () => (await page.locator('.sr-item').count()) > 0);
    expect(await page.locator('input[placeholder="Search your entire Lyrvan…"]').inputValue()).toBe('pilot fee');

    // Lists and Plan.
    await away(async () => {
      await go(page, '/lists');
      await waitForText(page, '.ls3-state--error h2', "Couldn't load your lists");
    });
    await back(page);
    await until('the lists', async () => (await page.locator('.ls3-libcard').count()) > 0);

    await away(async () => {
      await go(page, '/plan');
      await waitForText(page, '.ps-empty h3', "Couldn't load the plan");
    });
    await back(page);
    await until('the plan', async () => (await page.locator('.pl-title').count()) > 0);

    // Ask's history: the drawer's search text stays.
    await go(page, '/ask');
    await away(async () => {
      await page.click('button[title="History"]');
      await waitForText(page, '.ask-drawer-empty', 'No conversations yet.');
    });
    await page.fill('.ask-drawer-search', 'launch');
    await back(page);
    await until('the conversations', async () => (await texts(page, '.ask-hist-title')).join() === 'Atlas launch order');
    expect(await page.locator('.ask-drawer-search').inputValue()).toBe('launch');
    await page.close();
  });
});
