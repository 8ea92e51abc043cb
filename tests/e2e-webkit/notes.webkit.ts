// The Notes surface in the real program: the notes of the vault's "notes"
// folder and its tags, the filter, a new note saved by its first edit and
// listed, another note opened and saved, and the context menu's deletion.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();
const names = (app: { texts(t: string): Promise<string[]> }) => app.texts('.nt3-item .nt3-itemname');

it('lists, filters, creates, opens, saves and deletes notes', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/notes');
  await app.find({ text: 'welcome', within: '.nt3-list' });
  expect(await names(app)).toEqual(['Ada Roux', 'welcome']);
  await app.find({ text: 'Ada Roux', within: '.nt3-tags' });

  await app.type('.nt3-filter input', 'wel');
  await app.waitFor('the filtered list', () => document.querySelectorAll('.nt3-item').length === 1, []);
  await app.click({ role: 'button', name: 'Clear filter' });
  await app.waitFor('the whole list', () => document.querySelectorAll('.nt3-item').length === 2, []);

  // A new note: its title starts the first save, and the list shows it once it has a path.
  await app.click({ role: 'button', name: 'New note', within: '.nt3-left' });
  await app.type('.np-title', 'Lane note');
  await app.find({ text: 'Lane note', within: '.nt3-list' }, 20_000);
  const posts = app.service.log.filter('POST', '/api/mobile/notes');
  expect(posts).toHaveLength(1);
  expect(JSON.parse(posts[0].body)).toMatchObject({ title: 'Lane note', folder: 'notes' });

  // Another note opened from the list, typed into and saved.
  await app.click({ text: 'welcome', within: '.nt3-list' });
  await app.waitFor('the note to load', () => (document.querySelector('.np-title') as HTMLInputElement | null)?.value === 'Welcome to the Northwind vault', []);
  const heading = await app.find('.np-body .bn-h1');
  await app.click(heading);
  // The end of the heading, not of the line clicked: a long heading wraps.
  await app.press('Control+End');
  await app.type('.np-body .bn-h1', '!');
  await app.waitFor('"Saved"', () => document.querySelector('.w3-save')?.textContent === 'Saved', []);
  expect(app.service.data.vault.org_northwind['notes/welcome.md'].content.toString()).toContain('# Welcome to the Northwind vault!\n');

  // The context menu deletes the new note after the confirmation.
  await app.evaluate(() => {
    window.confirm = () => true;
    const row = [...document.querySelectorAll('.nt3-item')].find((r) => r.textContent?.includes('Lane note'))!;
    const box = row.getBoundingClientRect();
    row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 10 }));
  });
  expect(await app.texts('.w3-menu button')).toEqual(['Open', 'Copy path', 'Delete']);
  await app.click({ role: 'menuitem', name: 'Delete' });
  await app.find({ text: 'Note deleted', within: '.nt3-notes' });
  await app.waitFor('the list without it', () => document.querySelectorAll('.nt3-item').length === 2, []);
  expect(Object.keys(app.service.data.vault.org_northwind).filter((p) => p.includes('Lane note'))).toEqual([]);
});
