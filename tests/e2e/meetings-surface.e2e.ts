// The Meetings surface in the built page against the local service: the
// library (groups, search, filters, "/", the ask box and the roll-up), a live
// capture with Chromium's fake capture devices (the microphone plays a WAV
// that espeak-ng speaks) and the recogniser faked, ending in the meeting view,
// and the route's meeting id taking over from a capture. The page's clock is
// the test's.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { fakeMediaArgs, waitFor } from './harness';
import { installRecognitionFake, speech } from './speech-fakes';
import { useSpokenWav } from './spoken-wav';
import { measure, openWorkspace, text, texts, useRig, waitForText } from './workspace-root-helpers';

const wav = useSpokenWav();

const rig = useRig(() => ({ browserArgs: fakeMediaArgs(wav.path) }));
let page: Page;

// The page's local time; the library's meetings are placed around it.
const NOW = '2026-03-05T16:00:00';
const local = (day: number, h: number, m = 0) => new Date(2026, 2, day, h, m).toISOString();
type Row = Record<string, unknown>;
const meeting = (id: string, over: Row): Row => ({
  id, title: id, date: local(1, 10), duration_min: 30, attendees: [], template: 'default', status: 'done',
  enhanced: false, consolidated: false, project_id: '', note_path: '', summary: '', actions: [], transcript: [], ...over,
});
const LIBRARY: Row[] = [
  meeting('Beta kickoff', { project_id: 'prj_beta', date: local(2, 9), enhanced: true, attendees: ['Ana María', 'bob', 'lee.k-smith', 'Dee'] }),
  meeting('Beta sync', { project_id: 'prj_beta', date: local(5, 15, 4), template: 'standup' }),
  meeting('Beta review', { project_id: 'prj_beta', date: local(3, 9), status: 'live', enhanced: true, consolidated: true }),
  meeting('Alpha plan', { project_id: 'prj_alpha', date: local(4, 11), enhanced: true }),
  meeting('Alpha retro', { project_id: 'prj_alpha', date: local(1, 11) }),
  meeting('Loose ends', { date: local(2, 14) }),
];

const posts = (path: string) => rig.svc.log.filter('POST', path).map((e) => JSON.parse(e.body));
const rowTitles = () => texts(page, '.ml-row-title');

beforeAll(async () => {
  rig.svc.data.projects.org_northwind = [
    { id: 'prj_beta', name: 'Beta', status: 'active' },
    { id: 'prj_alpha', name: 'Alpha', status: 'active' },
  ];
  rig.svc.data.meetings.org_northwind = LIBRARY.map((m) => ({ ...m }));
  await installRecognitionFake(rig.browser.context);
  page = await openWorkspace(rig, { route: '/meetings', time: NOW });
  await page.waitForSelector('.ml-row');
});

describe('library', () => {
  it('groups by project, searches, filters, and focuses the search on "/"', async () => {
    expect(await texts(page, '.ml-group-label')).toEqual(['Alpha', 'Beta', 'No project']);
    expect(await rowTitles()).toEqual(['Alpha plan', 'Alpha retro', 'Beta sync', 'Beta review', 'Beta kickoff', 'Loose ends']);
    expect(await text(page, '.ml-counts')).toBe('6 meetings · 3 enhanced');
    const review = page.locator('.ml-row', { hasText: 'Beta review' });
    expect(await review.locator('.ml-status').textContent()).toBe(' Live');
    const kickoff = page.locator('.ml-row', { hasText: 'Beta kickoff' });
    expect(await kickoff.locator('.ml-avatar').allTextContents()).toEqual(['AM', 'BO', 'LS', '+1']);

    await page.keyboard.press('/');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search meetings');
    await page.keyboard.type('today');
    expect(await rowTitles()).toEqual(['Beta sync']);
    expect(await text(page, '.ml-row-meta')).toBe('Today · 3:04 PM · 30 min');

    await page.fill('.ml-search input', 'nothing like it');
    await waitForText(page, '.ml-empty h3', 'No matches');
    await page.click('button:text-is("Reset")');
    expect(await rowTitles()).toHaveLength(6);

    const filtered = async (label: string) => {
      await page.click(`.ml-filters button:text-is("${label}")`);
      return rowTitles();
    };
    expect(await filtered('Has actions')).toEqual(await filtered('Enhanced'));
    expect(await filtered('This project')).toEqual(['Alpha plan', 'Alpha retro', 'Beta sync', 'Beta review', 'Beta kickoff']);
    await filtered('All');
  });

  it('asks from a chip with every filter empty, and types "/" into the ask box', async () => {
    const hold = rig.svc.switches.hold({ method: 'POST', path: '/api/mobile/meetings/ask' });
    await page.click('.ml-suggest button:text-is("List all open action items")');
    await hold.arrived(1);
    expect(await page.inputValue('.ml-askin')).toBe('List all open action items');
    expect(await page.$$eval('.ml-suggest button', (bs) => bs.map((b) => (b as HTMLButtonElement).disabled))).toEqual([true, true, true]);
    expect(await page.isDisabled('.ml-asksend')).toBe(true);
    hold.release();
    await page.waitForSelector('.ml-answer-md');
    expect(posts('/api/mobile/meetings/ask')).toEqual([{ prompt: 'List all open action items', llm_id: '', meeting_id: '', project_id: '', person: '' }]);
    expect(await text(page, '.ml-answer-foot')).toBe('answered from 6 meetings via the selected model');

    await page.fill('.ml-askin', '');
    await page.focus('.ml-askin');
    await page.keyboard.type('a/b');
    expect(await page.inputValue('.ml-askin')).toBe('a/b');
  });

  it('roll-up: "30d", close, then the toggle loads 30 days again; an older answer held back never shows', async () => {
    await page.click('.ml-rollwin button:text-is("30d")');
    await waitForText(page, '.ml-rollup-title', 'Roll-up · last 30 days');
    await page.waitForSelector('.ml-rollup:not(:has(.w3-spin))');
    await page.click('button[aria-label="Close roll-up"]');
    await page.click('.ml-rolltoggle');
    await page.waitForSelector('.ml-rollup');
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/meetings/rollup').length === 2, 10_000, 'two loads');
    expect(rig.svc.log.filter('GET', '/api/mobile/meetings/rollup').map((e) => new URL(e.url, 'http://x').searchParams.get('window'))).toEqual(['30', '30']);

    const held7 = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/meetings/rollup', query: { window: '7' } });
    await page.click('.ml-rollwin button:text-is("7d")');
    const [entry7] = await held7.arrived(1);
    await page.click('.ml-rollwin button:text-is("30d")');
    await waitForText(page, '.ml-rollup-title', 'Roll-up · last 30 days');
    await page.waitForSelector('.ml-rollup:not(:has(.w3-spin))');
    held7.release();
    await waitFor(() => !!entry7.closedAt, 10_000, 'the 7-day answer');
    // One more round trip of the page, so the held answer has reached it.
    await page.evaluate(() => fetch(location.href).then((r) => r.text()));
    expect(await text(page, '.ml-rollup-title')).toBe('Roll-up · last 30 days');
    await page.click('button[aria-label="Close roll-up"]');
  });
});

describe('a long library', () => {
  it('draws the rows by the view: scrolling, the keyboard and the search reach the rest, the focused row stays', async () => {
    // 300 more meetings, one an hour back from the 1st, alternating between the two projects.
    const bulk = Array.from({ length: 300 }, (_, i) =>
      meeting(`Bulk ${String(i).padStart(3, '0')}`, { project_id: i % 2 ? 'prj_alpha' : 'prj_beta', date: new Date(new Date(2026, 2, 1, 9).getTime() - i * 3_600_000).toISOString() }),
    );
    rig.svc.data.meetings.org_northwind = [...LIBRARY, ...bulk].map((m) => ({ ...m }));
    await page.evaluate(() => (location.hash = '#/ask'));
    await page.waitForSelector('.ml-root', { state: 'detached' });
    await page.evaluate(() => (location.hash = '#/meetings'));
    await waitForText(page, '.ml-counts', '306 meetings · 3 enhanced');
    expect(await page.getAttribute('.ml-list', 'data-rows')).toBe('309');
    expect((await rowTitles()).length).toBeLessThan(60);
    expect(await texts(page, '.ml-group-label')).toEqual(['Alpha']);

    // Tab walks the Alpha rows past those first drawn: Alpha plan, Alpha retro, then Bulk 001, 003, …
    await page.focus('.ml-row[data-id="Alpha plan"]');
    for (let i = 0; i < 30; i++) await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-id'))).toBe('Bulk 057');

    // Scrolled to the end, the last group is drawn; the focused row stayed on the page.
    await page.$eval('.ml-scroll', (el) => el.scrollTo({ top: el.scrollHeight }));
    await page.waitForSelector('.ml-row[data-id="Loose ends"]');
    expect(await texts(page, '.ml-group-label')).toContain('No project');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-id'))).toBe('Bulk 057');

    await page.fill('.ml-search input', 'bulk 29');
    await waitFor(async () => (await rowTitles()).join() === 'Bulk 291,Bulk 293,Bulk 295,Bulk 297,Bulk 299,Bulk 290,Bulk 292,Bulk 294,Bulk 296,Bulk 298', 10_000, 'the Bulk 29x rows');
    await page.fill('.ml-search input', '');

    rig.svc.data.meetings.org_northwind = LIBRARY.map((m) => ({ ...m }));
    await page.evaluate(() => (location.hash = '#/ask'));
    await page.waitForSelector('.ml-root', { state: 'detached' });
    await page.evaluate(() => (location.hash = '#/meetings'));
    await waitForText(page, '.ml-counts', '6 meetings · 3 enhanced');
  });
});

describe('capture', () => {
  it('"dual": the start, the level, segments by speaker, and Stop at 89 s opening the meeting', async () => {
    const voice = speech(page);
    // From here on the page's time moves only as the test runs it.
    await page.clock.pauseAt(new Date('2026-03-05T17:00:00'));
    await page.fill('.ml-titlein', 'Design sync');
    await page.click('.ml-start');
    await page.waitForSelector('.mc-live', { timeout: 15_000 });
    const [created] = posts('/api/mobile/meetings');
    expect(created).toEqual({ title: 'Design sync', template: 'default', source: 'desktop-dual' });
    const id = rig.svc.data.meetings.org_northwind.at(-1).id as string;
    expect(await texts(page, '.mc-src.is-on')).toEqual(['Me', 'Them (system)']);
    expect(await text(page, '.mc-status-label')).toBe('Listening…');

    let ran = 0;
    const run = async (ms: number) => {
      ran += ms;
      await page.clock.runFor(ms);
    };
    await waitFor(async () => {
      await run(200);
      return page.$eval('.mc-level-fill', (e) => parseFloat((e as HTMLElement).style.width) > 0);
    }, 15_000, 'a level above 0 %');

    await voice.hear([['hello', true]]);
    await voice.end();
    await page.waitForSelector('.mc-seg--me');
    expect(await texts(page, '.mc-seg')).toEqual(['Mehello']);
    const transcript = `/api/mobile/meetings/${id}/transcript`;
    await waitFor(() => posts(transcript).length === 1, 10_000, 'the segment post');
    expect(posts(transcript)).toEqual([{ segments: [{ speaker: 'Me', text: 'hello', ts: expect.any(Number) }] }]);

    await page.click('.mc-speaker button:text-is("Them")');
    await run(300);
    await voice.hear([['over to you', true]]);
    await voice.end();
    await page.waitForSelector('.mc-seg--them');
    await waitFor(() => posts(transcript).length === 2, 10_000, 'the second post');
    expect(posts(transcript)[1].segments[0]).toMatchObject({ speaker: 'Them', text: 'over to you' });

    await run(89_000 - ran);
    await page.click('button:has-text("Stop & enhance")');
    await page.waitForSelector('.mv-header', { timeout: 15_000 });
    const order = rig.svc.log.entries
      .filter((e: { method: string; url: string }) => e.method === 'POST' && e.url.startsWith(`/api/mobile/meetings/${id}/`) && !e.url.endsWith('/transcript'))
      .map((e: { url: string }) => e.url.split('/').at(-1));
    expect(order).toEqual(['stop', 'enhance', 'summarize']);
    expect(posts(`/api/mobile/meetings/${id}/stop`)).toEqual([{ duration_min: 1 }]);
    await waitForText(page, '.mv-title', 'Design sync');
  });

  it('a meeting id in the route during a capture shows that meeting, sends no stop, and is taken once', async () => {
    await page.click('.mv-back');
    await page.click('.ml-start');
    await page.waitForSelector('.mc-live', { timeout: 15_000 });
    const id = rig.svc.data.meetings.org_northwind.at(-1).id as string;
    await page.evaluate(() => (location.hash = '#/meetings?id=Alpha%20plan'));
    await waitForText(page, '.mv-title', 'Alpha plan');
    expect(rig.svc.log.filter('POST', `/api/mobile/meetings/${id}/stop`)).toEqual([]);

    await page.click('.mv-back');
    await page.waitForSelector('.ml-row');
    await page.evaluate(() => window.dispatchEvent(new HashChangeEvent('hashchange')));
    await page.evaluate(() => fetch(location.href).then((r) => r.text()));
    expect(await page.$('.mv-root')).toBeNull();
    await page.evaluate(() => (location.hash = '#/meetings?id=Loose%20ends'));
    await waitForText(page, '.mv-title', 'Loose ends');
    await page.click('.mv-back');
    await page.evaluate(() => (location.hash = '#/meetings?id=Alpha%20plan'));
    await waitForText(page, '.mv-title', 'Alpha plan');
  });

  it('a long transcript draws the lines by the view: the newest at the bottom, older ones by scrolling back', async () => {
    const voice = speech(page);
    await page.click('.mv-back');
    await page.click('.ml-start');
    await page.waitForSelector('.mc-live', { timeout: 15_000 });
    // Every fifth line is long enough to wrap, so the lines differ in height.
    const LINES = 100;
    const said = (i: number) => `line ${String(i).padStart(3, '0')}${i % 5 === 0 ? ' and a longer thought that runs on'.repeat(8) : ''}`;
    for (let i = 0; i < LINES; i++) {
      await voice.say(said(i));
      // The recogniser's next run starts on the clock.
      await page.clock.runFor(300);
    }
    await waitForText(page, `.mc-seg[data-row="${LINES - 1}"] .mc-seg-text`, said(LINES - 1));

    /** The drawn lines' numbers, in order, and which of them are in view (not clipped by any scroller). */
    const drawn = () =>
      page.$$eval('.mc-seg', (rows) =>
        rows.map((r) => {
          const box = r.getBoundingClientRect();
          const hit = document.elementFromPoint(box.left + 60, box.top + box.height / 2);
          return { n: Number(r.getAttribute('data-row')), shown: !!hit && r.contains(hit), tall: box.height > 40 };
        }),
      );
    const atEnd = await drawn();
    expect(atEnd.length).toBeLessThan(LINES / 2);
    expect(atEnd.map((r) => r.n)).toEqual(Array.from({ length: atEnd.length }, (_, k) => LINES - atEnd.length + k));
    expect(atEnd.at(-1)!.shown).toBe(true);
    expect(atEnd.some((r) => r.tall) && atEnd.some((r) => !r.tall)).toBe(true);

    // The transcript scrolls in its own box: the notes beside it keep their size.
    expect((await measure(page, '.mc-notesin')).bottom).toBeLessThanOrEqual(900);

    // Scrolled back to the start, the first lines are drawn and in view; the newest is not drawn.
    await page.$eval('.mc-lines', (el) => el.scrollTo({ top: 0 }));
    await page.waitForSelector('.mc-seg[data-row="0"]');
    const atStart = await drawn();
    expect(atStart.length).toBeLessThan(LINES / 2);
    expect(atStart[0]).toMatchObject({ n: 0, shown: true });
    expect(await text(page, '.mc-seg[data-row="1"] .mc-seg-text')).toBe(said(1));
    expect(atStart.some((r) => r.n === LINES - 1)).toBe(false);

    // Running text brings the end back into view.
    await voice.hear([['still talking', false]]);
    await waitFor(async () => (await drawn()).some((r) => r.n === LINES - 1 && r.shown), 10_000, 'the newest line back in view');
    if (process.env.LYRVAN_MEETING_SHOTS) await page.screenshot({ path: `${process.env.LYRVAN_MEETING_SHOTS}/long-transcript.png` });
    await page.click('.mc-leave');
    await page.waitForSelector('.ml-row');
  });
});
