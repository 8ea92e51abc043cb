// Closing the real program never loses what was typed: the window manager's
// close and SIGTERM first have the page send everything waiting (a list cell
// still being typed in, a note too large for a keep-alive write), a service
// that refuses the writes keeps the window open behind a question, and a page
// that no longer answers holds the close for five seconds at most.
import { expect, it } from 'vitest';
import { useLane, type Program } from './lane';

const lane = useLane();
const FILE = '/api/mobile/vault/file';

const stored = (app: Program, path: string) => app.service.data.vault.org_northwind[path]?.content.toString() ?? '';
const typedNote = async (app: Program, path: string, text: string) => {
  await app.route(`/notes?path=${encodeURIComponent(path)}`);
  const heading = await app.find('.np-body .bn-h1');
  await app.click(heading);
  // The end of the heading, not of the line clicked: a long heading wraps.
  await app.press('Control+End');
  await app.type('.np-body .bn-h1', text);
};
/** A program whose service refuses every write, closed through the window manager after an edit: it asks. */
const closedWhileRefused = async () => {
  const app = await lane.start({ own: true });
  await app.connectWithToken();
  app.service.switches.respond({ method: 'PUT', path: FILE, status: 503 });
  await typedNote(app, 'notes/welcome.md', ' QUICK7');
  app.closeAsWindowManager();
  await app.waitForCloseQuestion();
  return app;
};
const BIG = `# Big note\n\n${'lorem ipsum dolor '.repeat(5_600).trim()}\n`;

it('writes the text of the list cell being typed in when the window manager closes the window, and shows it after a restart', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/lists?id=team-offsite');
  await app.waitFor('the grid', () => document.querySelectorAll('.ls3-grid tbody tr').length === 3, []);
  await app.click('[data-pos="0"][data-col="0"]');
  await app.press('Control+a');
  await app.type('[data-pos="0"][data-col="0"]', 'Venue QUICK7');
  app.closeAsWindowManager();
  expect(await app.ended()).toBe(true);
  expect(app.service.log.last('PUT', FILE)?.query).toBe('?path=lists%2Fteam-offsite.md');
  expect(stored(app, 'lists/team-offsite.md')).toContain('\n| Venue QUICK7 | 1200 | 2026-04-10 | Booked | true |\n');

  await app.restart();
  await app.find('.plx-shell .plx-topbar', 30_000);
  await app.route('/lists?id=team-offsite');
  await app.waitFor('the saved cell', () => document.querySelector('[data-pos="0"][data-col="0"]')?.textContent === 'Venue QUICK7', []);
});

it('writes a 100 KB note typed into just before the window manager closes the window', async () => {
  const app = await lane.start({
    arrange: (svc) => {
      svc.data.vault.org_northwind['notes/big.md'] = { content: Buffer.from(BIG), modified: new Date().toISOString() };
    },
  });
  await app.connectWithToken();
  await typedNote(app, 'notes/big.md', ' QUICK7');
  app.closeAsWindowManager();
  expect(await app.ended()).toBe(true);
  expect(stored(app, 'notes/big.md')).toBe(BIG.replace('# Big note', '# Big note QUICK7'));
});

it('writes a note typed into just before SIGTERM, then ends with exit status 0', async () => {
  const app = await lane.start({ own: true });
  await app.connectWithToken();
  await typedNote(app, 'notes/welcome.md', ' QUICK7');
  app.signal('SIGTERM');
  expect(await app.ended()).toBe(true);
  expect(await app.exited).toBe(0);
  expect(stored(app, 'notes/welcome.md')).toContain('\n# Welcome to the Northwind vault QUICK7\n');
});

it('keeps the window open behind a question while the service refuses the writes, and closes once they are saved', async () => {
  const app = await closedWhileRefused();
  const shot = app.closeQuestionShot('close-question');
  console.log(`the close question: ${shot}`);
  await app.answerCloseQuestion('Keep open');

  // The window, the page and the text are as they were.
  expect(app.pid).toBeDefined();
  expect(await app.text('.np-body .bn-h1')).toBe('Welcome to the Northwind vault QUICK7');
  expect(stored(app, 'notes/welcome.md')).not.toContain('QUICK7');

  app.service.switches.reset();
  app.closeAsWindowManager();
  expect(await app.ended()).toBe(true);
  expect(await app.exited).toBe(0);
  expect(app.closeQuestionShows()).toBe(false);
  expect(stored(app, 'notes/welcome.md')).toContain('\n# Welcome to the Northwind vault QUICK7\n');
});

it('closes with exit status 0 on "Close anyway" while the service refuses the writes', async () => {
  const app = await closedWhileRefused();
  await app.answerCloseQuestion('Close anyway');
  expect(await app.ended()).toBe(true);
  expect(await app.exited).toBe(0);
  expect(stored(app, 'notes/welcome.md')).not.toContain('QUICK7');
});

it('closes a window whose page is held in a loop once the close stops waiting for it', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.holdPage();
  app.closeAsWindowManager();
  expect(await app.ended()).toBe(true);
  // The program wrote this before it ended, but it reaches the lane through
  // the driver's pipe, which may still hold it when the process is gone.
  const notice = 'the page of window `main` did not answer the close within 5 s; closing it all the same';
  await expect.poll(() => app.output.includes(notice), { timeout: 15_000 }).toBe(true);
});
