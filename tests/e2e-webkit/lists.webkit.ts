// A typed list in the real program: the library opens it, a text, a money and
// a date cell are edited and a row is added, the whole file is saved once the
// edits pause, and the program started again on the same profile shows it.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();
const PATH = 'lists/team-offsite.md';

it('opens a list, saves edited cells and a new row, and shows them after a restart', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/lists');
  await app.click({ text: 'Team offsite', within: '.ls3-cards' });
  await app.waitFor('the grid', () => document.querySelectorAll('.ls3-grid tbody tr').length === 3, []);

  // Typed over what the cell holds, as a user selects it and types.
  const retype = async (css: string, text: string) => {
    await app.click(css);
    await app.press('Control+a');
    await app.type(css, text);
    await app.press('Tab');
  };
  await retype('[data-pos="0"][data-col="0"]', 'Venue hire');
  await retype('[data-pos="1"][data-col="1"]', '$1,050.25');
  // The platform's date field, drawn once the cell is clicked, is set as its picker sets it.
  await app.click('[data-pos="2"][data-col="2"]');
  const due = await app.find('input[type="date"][data-pos="2"][data-col="2"]');
  await app.evaluate((el: HTMLInputElement) => {
    el.value = '2026-06-01';
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, due as unknown as HTMLInputElement);
  await app.click('.ls3-addrow');
  await app.waitFor('"Saved"', () => document.querySelector('.w3-save')?.textContent === 'Saved', []);

  const puts = app.service.log.filter('PUT', '/api/mobile/vault/file');
  // The driver's steps take real time, so the edits may go in more than one write.
  expect(puts.map((p) => p.query)).toEqual(puts.map(() => '?path=lists%2Fteam-offsite.md'));
  const saved = app.service.data.vault.org_northwind[PATH].content.toString();
  expect(saved).toBe(puts.at(-1)!.body);
  expect(saved.split('\n').slice(-5)).toEqual([
    '| Venue hire | 1200 | 2026-04-10 | Booked | true |',
    '| Train tickets | 1050.25 | 2026-04-20 | Open | false |',
    '| Catering | 940 | 2026-06-01 | Open |  |',
    '|  |  |  |  |  |',
    '',
  ]);
  expect(await app.text('.ls3-totals')).toContain('$3,190.25');

  await app.restart();
  await app.find('.plx-shell .plx-topbar', 30_000);
  await app.route('/lists?id=team-offsite');
  await app.waitFor('the saved list', () => document.querySelectorAll('.ls3-grid tbody tr').length === 4, []);
  // Cells other than the active one show their text; a date as the locale writes it.
  const values = await app.evaluate(() =>
    Array.from(document.querySelectorAll<HTMLElement>('.ls3-grid .ls3-in'), (e) => (e instanceof HTMLInputElement ? e.value : e.textContent)).slice(0, 6),
  );
  expect(values).toEqual(['Venue hire', '1200', expect.stringMatching(/^(04.10.2026|10.04.2026|2026.04.10)$/), 'Train tickets', '1050.25', expect.stringMatching(/^(04.20.2026|20.04.2026|2026.04.20)$/)]);
});
