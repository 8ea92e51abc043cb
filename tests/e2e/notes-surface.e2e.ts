// The Notes surface in the signed-in workspace against the local service: the
// route it opens, the tree and tags, the list (filter, sort, rows), j and k,
// deletion and its races with saves, new notes, the stored pane widths and a
// folder answer overtaken by another click. Answers are held and released and
// the page's clock is moved by the test, never waited for.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { waitFor } from './harness';
import { openWorkspace, texts, useRig } from './workspace-root-helpers';

const rig = useRig();
const FILE = '/api/mobile/vault/file';
const TREE = '/api/mobile/vault/tree';
const NOTES = '/api/mobile/notes';

const file = (text: string) => ({ content: Buffer.from(text), modified: '2026-03-01T10:00:00.000Z' });
function fixture(): Record<string, ReturnType<typeof file>> {
  return {
    'notes/Ideas.MD': file('---\ntags: [roadmap, pope/persons/Ada-Lovelace]\n---\n\nIdeas for [[alpha]].\n'),
    'notes/a.md': file('# A\n\nshort #roadmap\n'),
    'notes/big.md': file('# Big\n\n' + 'x'.repeat(1536)),
    'notes/same-1.md': file('12345'),
    'notes/same-2.md': file('54321'),
    'notes/standup-transcript.md': file('transcript'),
    'notes/photo.png': file('png'),
    'notes/scans/page-1.png': file('png'),
    'notes/projects/alpha.md': file('# Alpha\n\n#roadmap plan\n'),
    'notes/projects/deep/inner.md': file('inner'),
    'alpha.md': file('top level alpha'),
    'lists/x.md': file('a list'),
  };
}

async function openNotes(route = '/notes', storage: Record<string, string> = {}): Promise<Page> {
  rig.svc.data.vault.org_northwind = fixture() as never;
  const page = await openWorkspace(rig, { route, storage });
  page.on('dialog', (d) => void d.accept());
  // The note graph reads every note once per page; what the test counts starts after it.
  await page.locator('.nt3-tag').first().waitFor();
  await expect.poll(() => page.locator('.nt3-tagshead .w3-spin').count()).toBe(0);
  rig.svc.log.clear();
  return page;
}

const gets = (path: string) => rig.svc.log.filter('GET', path);
const fileGets = (notePath: string) => gets(FILE).filter((e) => e.query === '?path=' + encodeURIComponent(notePath) + '&org=org_northwind');
const rows = (page: Page) => texts(page, '.nt3-item .nt3-itemname');
const selectedNode = (page: Page) => texts(page, '.nt3-tree .w3-node.is-sel .w3-node-name');
const pageTitle = (page: Page) => page.locator('.np-title').inputValue();
async function listed(page: Page, names: string[]): Promise<void> {
  await expect.poll(() => rows(page)).toEqual(names);
}
const ROOT_ROWS = ['a', 'big', 'Ideas', 'same-1', 'same-2'];

describe('the route', () => {
  it('opens the note its path names once, selects its folder, and refuses a path out of the vault', async () => {
    const page = await openNotes('/notes?path=notes/projects/alpha.md');
    await expect.poll(() => pageTitle(page)).toBe('alpha');
    await expect.poll(() => selectedNode(page)).toEqual(['projects']);
    await listed(page, ['alpha']);

    await page.evaluate(() => (location.hash = '#/notes?path=alpha.md'));
    await expect.poll(() => page.locator('.np-body').textContent()).toContain('top level alpha');
    await expect.poll(() => selectedNode(page)).toEqual(['All notes']);

    await page.evaluate(() => (location.hash = '#/notes?path=%2Fnotes%2Fa.md%2F'));
    await expect.poll(() => fileGets('notes/a.md').length).toBe(1);
    await expect.poll(() => pageTitle(page)).toBe('a');
    // The same path again (another query around it) opens nothing new.
    await page.evaluate(() => (location.hash = '#/notes?path=notes%2Fa.md&from=palette'));
    await page.clock.runFor(100);
    expect(fileGets('notes/a.md')).toHaveLength(1);

    rig.svc.log.clear();
    await page.evaluate(() => (location.hash = '#/notes?path=notes/../lists/x.md'));
    await page.clock.runFor(100);
    expect(rig.svc.log.entries.filter((e) => e.path.startsWith('/api/mobile/vault') && decodeURIComponent(e.query).includes('..'))).toEqual([]);
    expect(await pageTitle(page)).toBe('a');
    await page.close();
  });
});

describe('the tree and the list', () => {
  it('lists the folder’s own notes, sorts by size, filters, and lists a tag’s notes without a request', async () => {
    const page = await openNotes();
    await listed(page, ROOT_ROWS);
    expect(await texts(page, '.nt3-item .nt3-itemsize')).toEqual(['20 B', '1.5 KB', '73 B', '5 B', '5 B']);
    await page.getByRole('button', { name: 'Size' }).click();
    // Largest first; equal sizes keep the listing's order.
    await listed(page, ['big', 'Ideas', 'a', 'same-1', 'same-2']);
    await page.getByPlaceholder('Filter notes…').fill('nothing here');
    await expect.poll(() => page.locator('.nt3-list').textContent()).toBe('No notes match your filter.');
    await page.getByRole('button', { name: 'Clear filter' }).click();
    await listed(page, ['big', 'Ideas', 'a', 'same-1', 'same-2']);

    // Sub-folders load once, on first opening, and a folder lists only its own files.
    await page.locator('.nt3-folder', { hasText: 'projects' }).click();
    await listed(page, ['alpha']);
    await page.locator('.nt3-folder', { hasText: 'deep' }).waitFor();
    await page.locator('.nt3-folder', { hasText: 'projects' }).getByRole('button', { name: 'Collapse' }).click();
    await page.locator('.nt3-folder', { hasText: 'projects' }).getByRole('button', { name: 'Expand' }).click();
    expect(gets(TREE).filter((e) => e.query.startsWith('?prefix=notes%2Fprojects&'))).toHaveLength(2); // the tree once, the list once

    // Tags: counts from the graph, entity names, search; a click lists without a request.
    await expect.poll(() => texts(page, '.nt3-tag .w3-node-name')).toEqual(['#roadmap', 'Ada Lovelace']);
    expect(await texts(page, '.nt3-tag .nt3-count')).toEqual(['3', '1']);
    await page.getByPlaceholder('Search tags…').fill('zz');
    await expect.poll(() => page.locator('.nt3-tags').textContent()).toContain('No tags match.');
    await page.getByPlaceholder('Search tags…').fill('ADA');
    const before = rig.svc.log.entries.length;
    await page.locator('.nt3-tag', { hasText: 'Ada Lovelace' }).click();
    await listed(page, ['Ideas']);
    expect(await page.locator('.nt3-tag.is-sel').getAttribute('title')).toBe('pope/persons/Ada-Lovelace');
    await page.getByPlaceholder('Filter notes…').fill('q');
    await expect.poll(() => page.locator('.nt3-list').textContent()).toBe('No notes match your filter.');
    expect(rig.svc.log.entries.length).toBe(before);
    await page.close();
  });

  it('drops a folder answer overtaken by another click', async () => {
    const page = await openNotes();
    await listed(page, ROOT_ROWS);
    await page.locator('.nt3-folder', { hasText: 'projects' }).waitFor();
    const hold = rig.svc.switches.hold({ method: 'GET', path: TREE, times: 1 });
    await page.locator('.nt3-folder', { hasText: 'projects' }).click();
    await hold.arrived(1);
    await page.locator('.nt3-folder', { hasText: 'All notes' }).click();
    await listed(page, ROOT_ROWS);
    hold.releaseAll();
    await waitFor(() => gets(TREE).filter((e) => e.query.startsWith('?prefix=notes%2Fprojects&') && e.answeredAt).length >= 1);
    await page.clock.runFor(50);
    expect(await rows(page)).toEqual(ROOT_ROWS);
    await page.close();
  });

  it('shows the listing failure, and an empty folder offers a new note', async () => {
    const page = await openNotes();
    await listed(page, ROOT_ROWS);
    rig.svc.switches.respond({ method: 'GET', path: TREE, status: 500, times: 2 });
    await page.locator('.nt3-folder', { hasText: 'projects' }).click();
    await expect.poll(() => page.locator('.nt3-list').textContent()).toBe("Couldn't reach the vault.");
    await page.locator('.nt3-folder', { hasText: 'All notes' }).click();
    await listed(page, ROOT_ROWS);
    await page.locator('.nt3-folder', { hasText: 'scans' }).click();
    await expect.poll(() => page.locator('.nt3-list').textContent()).toBe('This folder has no notes yet. New note');
    await page.locator('.nt3-list').getByRole('button', { name: 'New note' }).click();
    await page.locator('.np-title[placeholder="Untitled note"]').waitFor();
    await page.close();
  });
});

describe('keys j and k', () => {
  it('open the first, the next and the previous note, reopen the last, and leave typing alone', async () => {
    const page = await openNotes();
    await listed(page, ROOT_ROWS);
    await page.keyboard.press('k');
    await expect.poll(() => pageTitle(page)).toBe('a');
    await page.keyboard.press('j');
    await expect.poll(() => pageTitle(page)).toBe('big');
    await page.keyboard.press('k');
    await expect.poll(() => pageTitle(page)).toBe('a');
    for (const _ of [1, 2, 3, 4]) await page.keyboard.press('j');
    await expect.poll(() => pageTitle(page)).toBe('same-2');
    await expect.poll(() => fileGets('notes/same-2.md').length).toBe(1);
    await page.keyboard.press('j'); // the last one again: a fresh page, one more read
    await expect.poll(() => fileGets('notes/same-2.md').length).toBe(2);
    expect(await page.locator('.nt3-item.is-sel').textContent()).toContain('same-2');

    const opened = rig.svc.log.filter('GET', FILE).length;
    await page.locator('.bn-editable').first().click();
    await page.keyboard.type('jk');
    await page.locator('.np-title').click();
    await page.keyboard.type('j');
    await page.getByPlaceholder('Filter notes…').click();
    await page.keyboard.type('j');
    await page.keyboard.press('Control+j');
    await page.clock.runFor(100);
    expect(rig.svc.log.filter('GET', FILE).length).toBe(opened);
    expect(await pageTitle(page)).toBe('same-2j');
    await page.close();
  });

  it('Ctrl+K over a selection in the editor asks for a link and keeps the palette closed', async () => {
    const page = await openNotes('/notes?path=notes/a.md');
    const prompts: string[] = [];
    page.removeAllListeners('dialog');
    page.on('dialog', (d) => {
      prompts.push(d.type());
      void d.dismiss();
    });
    const field = page.locator('.bn-editable').nth(1);
    await field.waitFor();
    await field.click();
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Home');
    await page.keyboard.press('Control+k');
    await expect.poll(() => prompts).toEqual(['prompt']);
    expect(await page.locator('.cmdk-input').count()).toBe(0);
    await page.close();
  });
});

describe('deleting', () => {
  it('asks, sends one DELETE, reloads the list and closes the open note; a refusal says so', async () => {
    const page = await openNotes('/notes?path=notes/a.md');
    const asked: string[] = [];
    page.on('dialog', (d) => void asked.push(d.message()));
    await listed(page, ROOT_ROWS);
    await expect.poll(() => pageTitle(page)).toBe('a');
    const lists = gets(TREE).length;
    await page.locator('.nt3-item', { hasText: 'Ideas' }).getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => page.locator('.nt3-notes .w3-toast').textContent()).toBe('Note deleted');
    expect(asked).toEqual(['Delete Ideas?']);
    const deletes = rig.svc.log.filter('DELETE', FILE);
    expect(deletes.map((e) => e.query)).toEqual(['?path=notes%2FIdeas.MD']);
    expect(deletes[0].headers['x-lyrvan-mutation-id']).toBeUndefined();
    await listed(page, ['a', 'big', 'same-1', 'same-2']);
    expect(gets(TREE).length).toBeGreaterThan(lists);
    await page.locator('h2', { hasText: 'No note open' }).waitFor();

    rig.svc.switches.respond({ method: 'DELETE', path: FILE, status: 500, times: 1 });
    await page.locator('.nt3-item', { hasText: 'big' }).click({ button: 'right' });
    expect(await texts(page, '.w3-menu button')).toEqual(['Open', 'Copy path', 'Delete']);
    expect(await page.locator('.w3-menu button.is-danger').textContent()).toContain('Delete');
    await page.locator('.w3-menu button', { hasText: 'Delete' }).click();
    await expect.poll(() => page.locator('.nt3-notes .w3-toast').textContent()).toBe('Delete failed');
    expect(rig.svc.data.vault.org_northwind['notes/big.md']).toBeDefined();
    await page.clock.runFor(1800);
    await expect.poll(() => page.locator('.nt3-notes .w3-toast').count()).toBe(0);

    await page.locator('.nt3-item', { hasText: 'same-1' }).click({ button: 'right' });
    await page.locator('.w3-menu button', { hasText: 'Open' }).click();
    await expect.poll(() => pageTitle(page)).toBe('same-1');
    expect(await page.locator('.w3-menu').count()).toBe(0);
    await page.close();
  });

  it('leaves no file behind when the open note is deleted right after typing or during its save', async () => {
    const page = await openNotes('/notes?path=notes/a.md');
    const field = page.locator('.bn-editable').nth(1);
    await field.waitFor();
    await field.click();
    await page.keyboard.type(' more');
    await page.locator('.nt3-item', { hasText: /^a/ }).getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => page.locator('.nt3-notes .w3-toast').textContent()).toBe('Note deleted');
    await page.clock.runFor(2000);
    expect(rig.svc.log.filter('PUT', FILE)).toHaveLength(0);
    expect(rig.svc.data.vault.org_northwind['notes/a.md']).toBeUndefined();

    // A save in flight ends before the DELETE goes, so it cannot re-create the file.
    await page.locator('.nt3-item', { hasText: 'big' }).click();
    await page.locator('.bn-editable').nth(1).click();
    await page.keyboard.type('!');
    const hold = rig.svc.switches.hold({ method: 'PUT', path: FILE, times: 1 });
    await page.clock.runFor(900);
    await hold.arrived(1);
    await page.keyboard.type('?');
    await page.locator('.nt3-item', { hasText: 'big' }).getByRole('button', { name: 'Delete' }).click();
    await page.clock.runFor(100);
    expect(rig.svc.log.filter('DELETE', FILE)).toHaveLength(1); // only the first deletion so far
    hold.releaseAll();
    await expect.poll(() => rig.svc.log.filter('DELETE', FILE).length).toBe(2);
    await page.clock.runFor(2000);
    expect(rig.svc.log.filter('PUT', FILE)).toHaveLength(1);
    expect(rig.svc.data.vault.org_northwind['notes/big.md']).toBeUndefined();
    await page.close();
  });

  it('deleting another note closes the open one with its edit saved', async () => {
    const page = await openNotes('/notes?path=notes/a.md');
    const field = page.locator('.bn-editable').nth(1);
    await field.waitFor();
    await field.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' kept');
    await page.locator('.nt3-item', { hasText: 'same-1' }).getByRole('button', { name: 'Delete' }).click();
    await page.locator('h2', { hasText: 'No note open' }).waitFor();
    await expect.poll(() => rig.svc.data.vault.org_northwind['notes/a.md'].content.toString()).toContain('short #roadmap kept');
    await page.close();
  });
});

describe('new notes and panes', () => {
  it('creates a new note in "notes" from another folder; its path reloads that folder and keeps the page', async () => {
    const page = await openNotes();
    await page.locator('.nt3-folder', { hasText: 'projects' }).click();
    await listed(page, ['alpha']);
    await page.locator('.nt3-left').getByRole('button', { name: 'New note' }).click();
    await page.locator('.np-title').fill('Fresh idea');
    await page.clock.runFor(900);
    await expect.poll(() => rig.svc.log.filter('POST', NOTES).length).toBe(1);
    const [post] = rig.svc.log.filter('POST', NOTES);
    expect(JSON.parse(post.body)).toMatchObject({ title: 'Fresh idea', folder: 'notes' });
    const projectLists = () => gets(TREE).filter((e) => e.query.startsWith('?prefix=notes%2Fprojects&')).length;
    await expect.poll(projectLists).toBe(3); // tree, list, and the list again once the path came
    expect(await page.locator('.nt3-folder.is-sel').textContent()).toContain('projects');
    await page.clock.runFor(2000);
    expect(rig.svc.log.filter('POST', NOTES)).toHaveLength(1);
    expect(rig.svc.log.filter('GET', FILE).filter((e) => e.query.includes('Fresh'))).toHaveLength(0);
    expect(await page.locator('.np-title').inputValue()).toBe('Fresh idea');
    await page.close();
  });

  it('ignores unusable stored widths, holds a drag within range and stores it; focus mode hides the panes', async () => {
    for (const stored of ['500', 'abc']) {
      const page = await openNotes('/notes', { 'lyrvan.d.notes.left': stored });
      expect((await page.locator('.nt3-left').boundingBox())!.width).toBe(240);
      await page.close();
    }
    const page = await openNotes('/notes?path=notes/a.md');
    // Room for both panes at their widest beside the note.
    await page.setViewportSize({ width: 1920, height: 900 });
    const split = (await page.locator('.w3-split').first().boundingBox())!;
    await page.mouse.move(split.x + 2, split.y + 100);
    await page.mouse.down();
    await page.mouse.move(split.x + 100, split.y + 100);
    await page.mouse.move(split.x + 400, split.y + 100);
    await expect.poll(() => page.locator('.w3-split.is-drag').count()).toBe(1);
    await page.mouse.up();
    expect((await page.locator('.nt3-left').boundingBox())!.width).toBe(400);
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.d.notes.left'))).toBe('400');

    await page.getByRole('button', { name: 'Focus mode' }).click();
    await expect.poll(() => page.locator('.nt3-left, .nt3-mid, .w3-split').count()).toBe(0);
    await page.getByRole('button', { name: 'Focus mode' }).click();
    await listed(page, ROOT_ROWS);
    await page.close();
  });
});
