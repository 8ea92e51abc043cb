// A note in the real program: the Notes route opens it from the vault, typing
// in its body saves the whole file once the typing stops, and the program
// started again on the same profile shows the saved text.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

it('opens a note, saves what is typed into it, and shows it after a restart', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/notes?path=notes%2Fwelcome.md');
  await app.waitFor('the note to load', () => (document.querySelector('.np-title') as HTMLInputElement | null)?.value === 'Welcome to the Northwind vault', []);
  const heading = await app.find('.np-body .bn-h1');
  expect(await app.text(heading)).toBe('Welcome to the Northwind vault');
  await app.click(heading);
  // The end of the heading, not of the line clicked: a long heading wraps.
  await app.press('Control+End');
  await app.type('.np-body .bn-h1', ' and more');
  await app.waitFor('"Saved"', () => document.querySelector('.w3-save')?.textContent === 'Saved', []);
  // Keys sent through the driver on a busy machine may pause long enough for an earlier save.
  const last = app.service.log.last('PUT', '/api/mobile/vault/file')!;
  expect(last.query).toBe('?path=notes%2Fwelcome.md');
  expect(last.body).toContain('\n# Welcome to the Northwind vault and more\n');
  expect(app.service.data.vault.org_northwind['notes/welcome.md'].content.toString()).toBe(last.body);

  await app.restart();
  await app.find('.plx-shell .plx-topbar', 30_000);
  await app.route('/notes?path=notes%2Fwelcome.md');
  const reopened = await app.find({ text: 'Welcome to the Northwind vault and more', within: '.np-body' });
  expect(await app.text(reopened)).toBe('Welcome to the Northwind vault and more');
});
