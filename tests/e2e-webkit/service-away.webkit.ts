// The real program with the service away: Home, the footer and the status
// say it cannot be reached (no zeros, no "synced"), and once it answers again
// everything returns without a reload; a start while it is away fills the
// user in once it answers; Files, left on a folder and a file while the
// service was away, comes back by itself where it was. The browser's "online"
// stands in for the probe's pause, so no test waits for a clock.
import { expect, it } from 'vitest';
import { useLane, type Program } from './lane';

const lane = useLane();

const ANSWERED = /^Good (morning|afternoon|evening), Mira\. You have 3 open next steps, and your vault holds 1 recorded session to draw on\.$/;
const footer = (app: Program) => app.texts('.plx-pr-foot .plx-pr-name, .plx-pr-foot .plx-pr-sub, .plx-pr-foot .plx-pr-live');
const headline = (app: Program, re: RegExp, what: string) =>
  app.waitFor(what, (src: string) => new RegExp(src).test((document.querySelector('.hm-headline')?.textContent ?? '').replace(/\s+/g, ' ').trim()), [re.source]);
const backOnline = (app: Program) => app.evaluate(() => void window.dispatchEvent(new Event('online')));
const mark = (app: Program) => app.evaluate(() => void ((window as unknown as { __same: boolean }).__same = true));
const samePage = (app: Program) => app.evaluate(() => (window as unknown as { __same?: boolean }).__same === true);

it('says the service cannot be reached while it is away and fills in again when it answers', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await headline(app, ANSWERED, 'the answered headline');
  expect(await footer(app)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);
  await mark(app);

  app.service.switches.refuseConnections = true;
  await app.route('/projects');
  await app.route('/home');
  await headline(app, /You have — open next steps, and your vault holds — recorded sessions/, 'the unknown headline');
  expect(await app.texts('.hm-total b')).toEqual(['—', '—', '—']);
  expect(await app.texts('.hm-note')).toEqual([
    'Could not load your next steps — the Lyrvan service cannot be reached.',
    'Could not load your meetings — the Lyrvan service cannot be reached.',
    'Could not load your risks — the Lyrvan service cannot be reached.',
  ]);
  expect(await footer(app)).toEqual(['Mira Halden', 'Service cannot be reached · retrying', 'offline']);
  expect(await app.text('.plx-pr-status')).toBe('The Lyrvan service cannot be reached');
  expect(await app.text('.plx-shell')).not.toMatch(/synced|Nothing open|No active risks|\b0 open/);
  await app.screenshot('service-away');

  app.service.switches.refuseConnections = false;
  await backOnline(app);
  await headline(app, ANSWERED, 'the answered headline again');
  expect(await app.texts('.hm-total b')).toEqual(['3', '1', '2']);
  await app.gone('.hm-note');
  await app.waitFor('the ready status', () => document.querySelector('.plx-pr-status')?.textContent === 'Ready · grounded in your vault', []);
  expect(await footer(app)).toEqual(['Mira Halden', 'Sovereign vault · synced', 'live']);
  expect(await samePage(app)).toBe(true);
});

it('started while the service is away, shows the user and the organisation once it answers', async () => {
  const app = await lane.start();
  // Signed in once, then started again with the service away.
  await app.connectWithToken();
  app.service.switches.refuseConnections = true;
  await app.restart();
  await app.find('.plx-shell .plx-topbar', 30_000);
  await headline(app, /^Good (morning|afternoon|evening), there\. You have — /, 'the headline without a user');
  expect(await app.text('.plx-tb-org')).toBe('Workspace');
  expect(await footer(app)).toEqual(['Your Lyrvan', 'Service cannot be reached · retrying', 'offline']);
  await mark(app);

  app.service.switches.refuseConnections = false;
  await backOnline(app);
  await app.waitFor('the organisation', () => document.querySelector('.plx-tb-org')?.textContent?.includes('Northwind Studio'), []);
  await headline(app, ANSWERED, 'the answered headline');
  expect((await footer(app))[0]).toBe('Mira Halden');
  expect(await samePage(app)).toBe(true);
});

it('brings Files back by itself once the service answers again, on the same folder and file', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/files');
  await app.click('[data-folder="files"] .fl3-nodebtn');
  await app.click({ text: 'config.yaml', within: 'tr[data-fpath="files/config.yaml"]' });
  await app.find('.fl3-preview-text');
  const preview = await app.text('.fl3-preview-text');
  await mark(app);

  app.service.switches.refuseConnections = true;
  await app.route('/home');
  await app.route('/files');
  await app.find({ text: "Couldn't load this folder", within: '.fl3-state' });
  await app.find({ text: "Couldn't preview this file.", within: '.fl3-previewpane' });
  expect(await app.texts('.fl3-tree-list .w3-node-name')).toEqual(['Vault']);

  app.service.switches.refuseConnections = false;
  await backOnline(app);
  await app.find('.fl3-preview-text');
  expect(await app.text('.fl3-preview-text')).toBe(preview);
  await app.gone('.fl3-state');
  expect(await app.evaluate(() => [...document.querySelectorAll('tr[data-fpath].is-sel')].map((r) => r.getAttribute('data-fpath')))).toEqual(['files/config.yaml']);
  await app.waitFor('the folder tree', () => [...document.querySelectorAll('.fl3-tree-list .w3-node-name')].some((n) => n.textContent === 'notes'), []);
  expect(await samePage(app)).toBe(true);
  await app.screenshot('files-back');
});
