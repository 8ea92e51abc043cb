// Room for the surfaces in the real program at its default window and its
// smallest: Ask with a cited answer and its document, and an open note. The
// main content keeps 420 px or has the column to itself, nothing scrolls
// sideways as a page, every control in view is what a pointer at its centre
// reaches and typed text stays in view; at the smallest window the document
// lies over Ask and gives it back as it was, and the Notes panes fold behind
// their toggle, which opens them over the note.
import { expect, it } from 'vitest';
import { groundedAnswer } from '../fake-service/fixtures/ask-streams.mjs';
import { readRoom, roomFaults, type RoomQuery } from '../e2e/room-reading';
import { useLane, type Program } from './lane';

const lane = useLane();
const QUESTION = 'And who signs off the desktop date?';
const NOTE_WORDS = ' before Friday';
const SIZES = [
  [1360, 900],
  [900, 600],
] as const;

async function sized(app: Program, width: number, height: number): Promise<void> {
  await app.session.command('POST', '/window/rect', { width, height });
  await app.waitFor(`a ${width}×${height} window`, (w: number, h: number) => Math.abs(innerWidth - w) < 40 && Math.abs(innerHeight - h) < 80, [width, height]);
  // The room rule applies a new width in the frame after it measured it: wait until the boxes stay put.
  let last = '';
  for (let i = 0; i < 30; i++) {
    const now = await app.evaluate(
      () =>
        new Promise<string>((done) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() =>
              done(['[data-room-main]', 'aside.viewer-canvas', '.plx-center'].map((s) => JSON.stringify(document.querySelector(s)?.getBoundingClientRect() ?? null)).join()),
            ),
          ),
        ),
    );
    if (now === last && i >= 2) return;
    last = now;
  }
}

async function read(app: Program, at: string, q: RoomQuery): Promise<{ faults: string[]; canvasOver: boolean }> {
  const r = await app.evaluate(readRoom, q);
  // LYRVAN_ROOM_SHOTS=1 keeps a picture of each reading in tests/e2e-webkit/out/.
  if (process.env.LYRVAN_ROOM_SHOTS) await app.screenshot(`room-${q.main.replace(/\W+/g, '')}-${at.replace(/\W+/g, '-')}`);
  return { faults: roomFaults(at, r), canvasOver: r.canvasOver };
}

it('Ask with a cited answer and its document: beside at 1360×900, over the conversation at 900×600 until closed', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await sized(app, 1360, 900);
  await app.route('/ask');
  await app.waitFor('the models', () => document.querySelector('.ask-model-name')?.textContent === 'Pallix Large', []);
  app.service.chat.scripts.push(groundedAnswer());
  await app.fill('.ask-input', 'What did we decide about the launch?');
  await app.press('Enter');
  await app.waitFor('the answer', () => document.querySelector('.ask-live')?.textContent === 'Answer ready.', []);
  await app.find('aside.viewer-canvas .viewer-host.is-ready');
  await app.fill('.ask-input', QUESTION);
  const query: RoomQuery = { main: '.ask-center', typed: { field: '.ask-input', value: QUESTION } };

  const seen: Array<[string, boolean]> = [];
  const faults: string[] = [];
  for (const [w, h] of SIZES) {
    await sized(app, w, h);
    const r = await read(app, `${w}×${h}`, query);
    seen.push([`${w}×${h}`, r.canvasOver]);
    faults.push(...r.faults);
  }
  expect(seen).toEqual([['1360×900', false], ['900×600', true]]);

  // Closed, the canvas gives the conversation back with the question still typed.
  await app.click('button[title="Close canvas"]');
  await app.gone('aside.viewer-canvas');
  await sized(app, 900, 600);
  faults.push(...(await read(app, '900×600, the document closed', query)).faults);
  expect(faults).toEqual([]);
  expect(await app.evaluate(() => document.querySelectorAll('.ask-turn').length)).toBe(2);
});

it('an open note: its panes beside it at 1360×900, folded behind the toggle at 900×600, what was typed in view', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await sized(app, 1360, 900);
  await app.route('/notes?path=notes%2Fwelcome.md');
  await app.find('.np-body .bn-editable');
  const fields = await app.findAll('.np-body .bn-editable');
  const shown = await app.session.execute<string[]>('return Array.from(arguments).map((e) => e.textContent || "");', fields);
  const last = fields[shown.findIndex((t) => t.startsWith('Review the launch risks'))];
  await app.click(last);
  await app.press('End');
  await app.type(last, NOTE_WORDS);
  const query: RoomQuery = { main: '.nt3-right', typed: { within: '.np-body', text: `Review the launch risks #launch${NOTE_WORDS}` } };

  const faults: string[] = [];
  const folded: Array<[string, string[]]> = [];
  for (const [w, h] of SIZES) {
    await sized(app, w, h);
    faults.push(...(await read(app, `${w}×${h}`, query)).faults);
    folded.push([`${w}×${h}`, await app.evaluate(() => [...document.querySelectorAll('[data-room-pane].is-folded')].map((e) => e.getAttribute('data-room-pane') ?? ''))]);
  }
  expect(faults).toEqual([]);
  expect(folded).toEqual([['1360×900', []], ['900×600', ['tree', 'list']]]);

  // The toggle opens both panes over the note; Escape closes them.
  await app.click('button[aria-label="Folders and notes"]');
  const node = await app.find({ text: 'All notes', within: '[data-room-pane="tree"].is-over' });
  expect(await app.evaluate((el: unknown) => {
    if (!(el instanceof Element)) return false;
    const r = el.getBoundingClientRect();
    const zoom = Number(document.documentElement.style.zoom) || 1;
    return !!document.elementFromPoint((r.left + r.width / 2) * zoom, (r.top + r.height / 2) * zoom)?.closest('[data-room-pane]');
  }, node)).toBe(true);
  await app.press('Escape');
  await app.gone('[data-room-pane].is-over');
});
