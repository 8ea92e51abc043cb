// Vault paths that must never reach the service, in the built page against the
// local service: a path out of the vault, one with a backslash and one with a
// NUL, as a citation of the assistant, as the document window's "?viewer="
// address, as a route of Notes, Lists and Files, and as a vault image inside a
// note. None of them is requested, and where the viewer was asked, it says it
// could not open the file.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { waitFor } from './harness';
import { openWorkspace, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const vault = () => rig.svc.data.vault.org_northwind;
const FILE = '/api/mobile/vault/file';

function decoded(text: string): string {
  try {
    return decodeURIComponent(text.replace(/\+/g, ' '));
  } catch {
    return text;
  }
}

/** Requests of the log that name one of the refused paths in their address or body. */
const refusedSent = () =>
  rig.svc.log.entries.filter((e) => /etc\/passwd|\u0000|\\/.test(decoded(e.path + e.query) + (e.body ?? '')));

const errorTabs = (page: Page) =>
  page.$$eval('.viewer-tab', (tabs) => tabs.map((t) => [t.getAttribute('title'), t.querySelector('.viewer-tab-dot')?.getAttribute('data-phase')]));

async function sayCouldNotOpen(page: Page): Promise<void> {
  await waitForText(page, 'aside.viewer-canvas .viewer-state-error h3', 'Couldn’t open this document');
  expect(await texts(page, 'aside.viewer-canvas .viewer-state-error .viewer-state-text')).toEqual(['This is not a usable vault path.']);
}

describe('refused vault paths', () => {
  it('opens no cited source out of the vault or with a NUL, says so in the viewer and keeps them off the trail', async () => {
    rig.svc.chat.scripts.push([
      { delta: 'Two sources.' },
      { citations: [{ path: '../../etc/passwd', excerpt: 'root:x:0:0' }, { path: 'notes/a\u0000.md', excerpt: 'cut' }] },
      { done: true },
    ]);
    const page = await openWorkspace(rig, { route: '/ask' });
    await page.fill('.ask-input', 'Where?');
    await page.press('.ask-input', 'Enter');
    // The first source opens by itself, the second on a click.
    await sayCouldNotOpen(page);
    await page.locator('.ask-cite').nth(1).click();
    await waitFor(async () => (await errorTabs(page)).length === 2, 10_000, 'the second tab');
    expect(await errorTabs(page)).toEqual([['../../etc/passwd', 'error'], ['notes/a\u0000.md', 'error']]);
    await sayCouldNotOpen(page);
    // Retry refuses again.
    await page.click('.viewer-state-error button:has-text("Retry")');
    await sayCouldNotOpen(page);
    expect(refusedSent()).toEqual([]);
    const stored = await page.evaluate(() => Object.entries(localStorage).filter(([k]) => k.startsWith('lyrvan.pallix.ctx.') || k.startsWith('lyrvan.pallix.recents.')));
    expect(stored.filter(([, v]) => /passwd|\\u0000/.test(v))).toEqual([]);
    await page.close();
  });

  it('shows the failure, and requests nothing, for a document window started with a refused path', async () => {
    const page = await openWorkspace(rig);
    for (const path of ['../../etc/passwd', 'files\\..\\x', 'notes/a\u0000.md']) {
      rig.svc.log.clear();
      await page.goto(rig.site.url + '?viewer=' + encodeURIComponent(path) + '#/home');
      await page.waitForSelector('aside.viewer-canvas .viewer-tab');
      expect(await errorTabs(page)).toEqual([[path, 'error']]);
      await sayCouldNotOpen(page);
      expect(refusedSent()).toEqual([]);
    }
    await page.close();
  });

  it('sends no request for a NUL path from the routes of Notes, Lists and Files, nor for a vault image out of the vault', async () => {
    vault()['notes/pic.md'] = { content: Buffer.from('# Pic\n\n![the picture](vault://../../etc/passwd)\n'), modified: '2026-03-01T10:00:00.000Z' } as never;
    const page = await openWorkspace(rig, { route: '/notes' });
    const fileGot = (path: string) => rig.svc.log.filter('GET', FILE).some((e) => new URLSearchParams(e.query).get('path') === path);

    // Each refused route is followed by a usable one of the same surface: once
    // that one is requested, the refused one had its turn.
    await page.evaluate(() => (location.hash = '#/notes?path=notes%2Fwel%00come.md'));
    await page.evaluate(() => (location.hash = '#/notes?path=notes%2Fwelcome.md'));
    await waitFor(() => fileGot('notes/welcome.md'), 10_000, 'the usable note');

    await page.evaluate(() => (location.hash = '#/lists?id=road%00trip'));
    await waitFor(async () => (await page.locator('.ls3-errtext').textContent().catch(() => ''))?.includes('no usable vault path') ?? false, 10_000, 'the refused list');

    await page.evaluate(() => (location.hash = '#/files?path=notes%2Fwel%00come.md'));
    await page.evaluate(() => (location.hash = '#/files?path=notes%2Fatlas%2Fkickoff.md'));
    await waitFor(() => fileGot('notes/atlas/kickoff.md'), 10_000, 'the usable file');

    // A note's image whose vault path climbs out: the image says so, nothing is fetched.
    await page.evaluate(() => (location.hash = '#/notes?path=notes%2Fpic.md'));
    await waitFor(
      () => page.$eval('.bn-image img', (img) => img.getAttribute('alt')).then((alt) => alt === '⚠ ../../etc/passwd', () => false),
      10_000,
      'the refused image',
    );
    expect(refusedSent()).toEqual([]);
    await page.close();
  });
});
