// The meeting view in Chromium, mounted over a signed-in workspace through the
// probe entry, against the local service with meetings of its own: loading
// and stale answers, the header actions and export, committing action items,
// consolidation, the transcript's search, chips and jumps, and the rail.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { waitFor, withProbe } from './harness';
import { measure, openWorkspace, texts, text, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
let page: Page;

type Line = { speaker: string; text: string };
const say = (speaker: string, t: string): Line => ({ speaker, text: t });
const words = (t: string) => t.split(/\s+/).filter(Boolean).length;

const LONG = 'The onboarding checklist ships first and the walkthrough recording follows after the review.';
const FILLER = 'Notes on the slide look clear and calm';

/** A transcript whose speakers hold set shares of 1,000 words: Ana 1.2 %, the sixth (Them) 2 %. */
function transcriptLines(): Line[] {
  const lines: Line[] = [
    say('You', 'The budget is tight and the Budget owner knows it.'),
    say('me', 'Budget talk again, budget.'),
    say('I', 'Send the budget notes.'),
    say('Ana', 'Ok?'),
    say('Them', 'Thanks for the walkthrough.'),
  ];
  for (let i = 0; i < 35; i++) lines.push(say('Lead', FILLER));
  lines.push(say('Mo', 'We decided to move the launch to the spring window.')); // line 40
  for (let i = 0; i < 20; i++) lines.push(say('Mo', FILLER));
  lines.push(say('Lead', 'Revenue grew 12% this quarter.')); // line 61
  for (let i = 0; i < 10; i++) lines.push(say('Lead', FILLER));
  lines.push(say('Lead', LONG)); // line 72
  for (let i = 0; i < 6; i++) lines.push(say('Lead', FILLER));
  const target: Record<string, number> = { Lead: 480, Mo: 250, You: 120, me: 70, I: 48, Them: 20, Ana: 12 };
  for (const [speaker, want] of Object.entries(target)) {
    const have = lines.filter((l) => l.speaker === speaker).reduce((n, l) => n + words(l.text), 0);
    if (have < want) lines.push(say(speaker, Array(want - have).fill('calm').join(' ')));
  }
  return lines;
}

const meetings = () => rig.svc.data.meetings.org_northwind as Array<Record<string, unknown>>;

beforeAll(async () => {
  meetings().push(
    {
      id: 'mtg_weekly_sync', title: 'Weekly sync', date: '2025-03-04T15:04:00', duration_min: 30, attendees: ['Ana', 'Bo'],
      template: 'sales', status: 'done', enhanced: true, consolidated: false, project_id: '', note_path: 'vault:///notes/meetings/weekly.md',
      transcript: [say('Ana', 'Hello')],
      stored_summary: {
        overview: 'We reviewed the launch.',
        outline: [{ t: 'Launch status' }],
        takeaways: [{ kind: 'decision', text: 'Friday it is' }],
        action_items: [{ text: 'Send the deck', assignee: 'Ana', due: '2025-03-07' }, { text: 'Book the room' }],
        decisions: ['Ship on Friday'],
        risks: [],
        keywords: ['launch', 'deck'],
      },
    },
    {
      id: 'mtg_actions', title: 'Actions review <b>bold</b>', date: '2025-03-05T10:00:00', duration_min: 0, attendees: [],
      template: 'default', status: 'done', enhanced: false, consolidated: false, project_id: '', note_path: '',
      transcript: [1, 2, 3, 4, 5].map((n) => say('Bo', `We need to finish task number ${n}.`)),
      stored_summary: {
        title: 'Actions review',
        action_items: [1, 2, 3, 4, 5].map((n) => ({ text: `We need to finish task number ${n}.` })),
        outline: 'not a list',
        keywords: [null, 'plan'],
      },
    },
    {
      id: 'mtg_transcript', title: 'Long talk', date: '2025-03-06T09:00:00', duration_min: 90, attendees: ['Lead', 'Mo'],
      template: 'default', status: 'done', enhanced: false, consolidated: false, project_id: '', note_path: '',
      transcript: transcriptLines(),
      stored_summary: {
        title: 'Long talk',
        outline: [
          { t: 'Checklist', ref: `${LONG.slice(0, 50)} and then a tail the line does not have` },
          { t: 'Nowhere', ref: 'This sentence stands in no line at all.' },
        ],
      },
    },
  );
  page = await openWorkspace(rig, { route: '/home' });
});

const probe = <T, A = null>(fn: (p: any, arg: A) => T | Promise<T>, arg?: A) => withProbe(page, fn, arg); // eslint-disable-line @typescript-eslint/no-explicit-any
const mount = (id: string) => probe((p, m: string) => p.meetingView.mount(m), id);
const show = (id: string) => probe((p, m: string) => p.meetingView.show(m), id);
/** The first button of the view (or of SCOPE inside it) whose text is LABEL. */
const button = (label: string, scope = '') =>
  page.locator(`#meeting-view-probe ${scope} button`.replace(/\s+/g, ' '), { hasText: new RegExp(`^\\s*${label.replace(/[()]/g, '\\$&')}$`) }).first();
const toast = (want: string) => waitForText(page, '.mv-toast', want);
const tab = async (label: string) => {
  await page.click(`#meeting-view-probe [role=tab]:has-text("${label}")`);
  await page.waitForSelector(`#meeting-view-probe [role=tab][aria-selected=true]:has-text("${label}")`);
};
/** Waits until the page has read every answer of PATH that the service wrote. */
async function answersRead(path: string): Promise<void> {
  await waitFor(() => rig.svc.log.filter('GET', path).every((e) => e.answeredAt !== undefined), 10_000, `answers of ${path}`);
  // The page reads an answer within a few turns of its task queue.
  for (let i = 0; i < 3; i++) await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
}

describe('loading', () => {
  it('shows only the meeting asked for last, even when the first answers come later', async () => {
    const hold = rig.svc.switches.hold({ method: 'GET', path: /^\/api\/mobile\/meetings\/mtg_weekly_sync(\/summary)?$/ });
    await mount('mtg_weekly_sync');
    await hold.arrived(2);
    expect(await text(page, '#meeting-view-probe')).toBe('Loading meeting…');
    await show('mtg_actions');
    await waitForText(page, '.mv-title', 'Actions review');
    hold.stop();
    await answersRead('/api/mobile/meetings/mtg_weekly_sync');
    await answersRead('/api/mobile/meetings/mtg_weekly_sync/summary');
    expect(await text(page, '.mv-title')).toBe('Actions review');
    expect(await text(page, '.mv-meta')).toBe('Wed, Mar 5 · 10:00 AM');
  });

  it('a stored summary of the previous meeting never shows under the next one', async () => {
    const hold = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/meetings/mtg_weekly_sync/summary' });
    await mount('mtg_weekly_sync');
    await waitForText(page, '.mv-title', 'Weekly sync');
    await hold.arrived(1);
    await show('mtg_pricing');
    await waitForText(page, '.mv-title', 'Pricing review');
    await page.waitForSelector('.mv-empty:has-text("No summary yet")');
    hold.stop();
    await answersRead('/api/mobile/meetings/mtg_weekly_sync/summary');
    expect(await page.$('.mv-sum-title')).toBeNull();
    expect(await text(page, '.mv-title')).toBe('Pricing review');
  });

  it('a meeting that cannot be read gives the error and Back', async () => {
    await mount('mtg_nope');
    await waitForText(page, '.mv-empty h3', "Couldn't load this meeting");
    await button('Back').click();
    expect(await probe((p) => p.meetingView.backPresses())).toBe(1);
  });
});

describe('header and export', () => {
  it('opens the note in the viewer and in Notes, and disables both without a note', async () => {
    await mount('mtg_weekly_sync');
    await waitForText(page, '.mv-title', 'Weekly sync');
    expect(await text(page, '.mv-meta')).toBe('Tue, Mar 4 · 3:04 PM · 30 min · Ana, Bo');
    await button('Open in Viewer').click();
    expect(await probe((p) => p.openRequests.openRequest.value?.path)).toBe('notes/meetings/weekly.md');
    await button('Edit in Notes').click();
    await waitFor(async () => (await page.evaluate(() => location.hash)) === '#/notes?path=notes%2Fmeetings%2Fweekly.md', 5_000, 'the Notes route');
    await mount('mtg_actions');
    await waitForText(page, '.mv-title', 'Actions review');
    expect(await button('Open in Viewer').isDisabled()).toBe(true);
    expect(await button('Edit in Notes').isDisabled()).toBe(true);
    // The document canvas takes room from the surface column: closed again for the rail's tests.
    await probe((p) => void (p.viewer.tabs.canvasOpen.value = false));
    await page.waitForSelector('.viewer-canvas', { state: 'detached' });
  });

  it('exports the meeting as markdown, and says so when the file cannot be made', async () => {
    expect(await page.evaluate(() => navigator.language)).toBe('en-US');
    await mount('mtg_weekly_sync');
    await waitForText(page, '.mv-sum-title', 'Summary');
    const [download] = await Promise.all([page.waitForEvent('download'), button('Export').click()]);
    expect(download.suggestedFilename()).toBe('Weekly-sync.md');
    expect(readFileSync((await download.path())!, 'utf8')).toBe(
      '# Weekly sync\n\n_Tue, Mar 4 · 3:04 PM · 30 min_\n\n## Overview\nWe reviewed the launch.\n\n## Outline\n- Launch status\n\n' +
        '## Action items\n- [ ] Send the deck — Ana (due 2025-03-07)\n- [ ] Book the room\n\n## Decisions\n- Ship on Friday\n\n' +
        '## Keywords\nlaunch, deck\n\n## Transcript\n\n**Ana:** Hello',
    );
    await toast('Exported');
    await page.evaluate(() => {
      const w = window as unknown as { __made: typeof URL.createObjectURL };
      w.__made = URL.createObjectURL;
      URL.createObjectURL = () => {
        throw new Error('no file for you');
      };
    });
    await button('Export').click();
    await toast("Couldn't export the meeting");
    await page.evaluate(() => {
      URL.createObjectURL = (window as unknown as { __made: typeof URL.createObjectURL }).__made;
    });
  });
});

describe('action items', () => {
  const COMMIT = '/api/mobile/meetings/mtg_actions/commit-actions';
  const commits = () => rig.svc.log.filter('POST', COMMIT);
  const addAll = () => page.locator('.mv-actions-top .w3-btn--primary');

  it('Add all sends the pending items in one request; a failure changes no mark; Regenerate clears them', async () => {
    await mount('mtg_actions');
    await waitForText(page, '.mv-title', 'Actions review');
    expect(await text(page, '[role=tab]:has-text("Action items") .mv-badge')).toBe('5');
    await tab('Action items');
    for (const row of [1, 3]) {
      await page.locator('.mv-actionrow').nth(row).locator('button').click();
      await page.waitForSelector(`.mv-actionrow:nth-child(${row + 2}).is-added`);
    }
    expect(await addAll().textContent()).toBe(' Add all (3)');
    await addAll().click();
    await toast('3 added to Plan');
    expect(commits()).toHaveLength(3);
    const last = commits()[2];
    expect(JSON.parse(last.body)).toEqual({ items: [1, 3, 5].map((n) => `We need to finish task number ${n}.`), target: '' });
    expect(last.headers['x-lyrvan-mutation-id']).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i);
    expect(await text(page, '.mv-actions-count')).toBe('5 action items all in Plan');
    expect(await addAll().isDisabled()).toBe(true);
    expect(await page.$$eval('.mv-actionrow.is-added', (r) => r.length)).toBe(5);

    await tab('Summary');
    await button('Regenerate').click();
    await page.waitForSelector('.mv-sum-title');
    await tab('Action items');
    expect(await page.$$eval('.mv-actionrow.is-added', (r) => r.length)).toBe(0);
    expect(await addAll().textContent()).toBe(' Add all');

    rig.svc.switches.respond({ method: 'POST', path: COMMIT, status: 500, body: { error: 'down' }, times: 2 });
    await addAll().click();
    await toast("Couldn't add to Plan");
    await page.locator('.mv-actionrow').nth(0).locator('button').click();
    await waitFor(() => commits().length === 5, 5_000, 'the failed single add');
    await waitFor(async () => !(await page.locator('.mv-actionrow').nth(0).locator('button').isDisabled()), 5_000, 'the row to be free again');
    expect(await page.$$eval('.mv-actionrow.is-added', (r) => r.length)).toBe(0);
    expect(await addAll().textContent()).toBe(' Add all');
  });
});

describe('consolidation', () => {
  const CONSOLIDATE = '/api/mobile/meetings/mtg_actions/consolidate';
  it('reports an answer without ok and a failure; ok gives the badge, which stays after reopening', async () => {
    await mount('mtg_actions');
    await waitForText(page, '.mv-title', /^Actions review/);
    rig.svc.switches.respond({ method: 'POST', path: CONSOLIDATE, status: 200, body: {}, times: 1 });
    await button('Consolidate to memory').click();
    await toast("Consolidation didn't complete");
    rig.svc.switches.respond({ method: 'POST', path: CONSOLIDATE, status: 500, body: { error: 'down' }, times: 1 });
    await button('Consolidate to memory').click();
    await toast('Consolidation is unavailable right now');
    expect(await page.$('.mv-consolidated')).toBeNull();
    await button('Consolidate to memory').click();
    await toast('Folded into institutional memory');
    expect(await text(page, '.mv-consolidated')).toBe('Consolidated');
    await mount('mtg_actions');
    await waitForText(page, '.mv-consolidated', 'Consolidated');
    expect(await page.$('button:has-text("Consolidate to memory")')).toBeNull();
  });
});

describe('transcript', () => {
  const lineTexts = () => texts(page, '.mv-seg .mv-seg-text');

  it('search filters and marks, speakers are not searched, talk time and sides are drawn', async () => {
    await mount('mtg_transcript');
    await waitForText(page, '.mv-title', 'Long talk');
    await tab('Transcript');
    await page.waitForSelector('.mv-seg');

    const pieces = await page.$$eval('.mv-talkpiece', (els) => els.map((e) => [e.getAttribute('title'), (e as HTMLElement).style.width, getComputedStyle(e).backgroundColor]));
    expect(pieces.map((p) => p[0])).toEqual(['Lead · 48%', 'Mo · 25%', 'You · 12%', 'me · 7%', 'I · 4.8%', 'Them · 2%', 'Ana · 1.2%']);
    expect(pieces[6][1]).toBe('2%');
    expect(pieces[5][2]).toBe(pieces[0][2]);
    expect(new Set(pieces.slice(0, 5).map((p) => p[2])).size).toBe(5);
    const sides = await page.$$eval('.mv-seg', (els) => els.slice(0, 5).map((e) => [e.querySelector('.mv-seg-who')!.textContent, e.classList.contains('mv-seg--me')]));
    expect(sides).toEqual([['You', true], ['me', true], ['I', true], ['Ana', false], ['Them', false]]);
    expect(await page.$$eval('.mv-seg', (els) => els.length)).toBeLessThan(60); // drawn near the top only

    const search = page.locator('.mv-tsearch input');
    await search.fill('budget');
    await waitFor(async () => (await lineTexts()).length === 3, 5_000, 'three budget lines');
    expect(await texts(page, '.mv-mark')).toEqual(['budget', 'Budget', 'Budget', 'budget', 'budget']);
    await search.fill('budget ');
    await waitFor(async () => (await texts(page, '.mv-mark')).length === 4, 5_000, 'marks followed by a space');
    expect(await lineTexts()).toHaveLength(3);
    expect(await page.$$eval('.mv-mark', (els) => els.map((e) => e.textContent))).toEqual(['budget ', 'Budget ', 'Budget ', 'budget ']);
    await search.fill('Them');
    await waitFor(async () => (await lineTexts()).length === 0, 5_000, 'no line for a speaker name');
    await search.fill('(.*');
    await waitFor(async () => (await lineTexts()).length === 0, 5_000, 'no line for pattern characters');
    await page.click('.mv-tsearch button[aria-label=Clear]');
    await waitFor(async () => (await lineTexts()).length > 5, 5_000, 'all lines again');
  });

  it('chips: Questions counts «Ok?» and marks nothing; Decisions marks and centres its line; a second chip adds its hits', async () => {
    const chip = (label: string) => page.locator('.mv-smartchip', { hasText: label });
    expect(await texts(page, '.mv-smartchip')).toEqual(['Action items 0', 'Questions 1', 'Decisions 1', 'Dates 0', 'Metrics 1']);
    expect(await chip('Dates').isDisabled()).toBe(true);
    await chip('Questions').click();
    await page.waitForSelector('.mv-smartchip.is-on');
    expect(await page.$$('.mv-seg.is-hit')).toHaveLength(0);
    await chip('Questions').click();
    await chip('Decisions').click();
    const centred = async (line: number) => {
      const r = await page.evaluate((i) => {
        const el = document.querySelector(`.mv-seg[data-line="${i}"]`);
        const box = document.querySelector('.mv-lines')!.getBoundingClientRect();
        if (!el || !el.classList.contains('is-hit')) return null;
        const b = el.getBoundingClientRect();
        return Math.abs(b.top + b.height / 2 - (box.top + box.height / 2));
      }, line);
      return r !== null && r < 4;
    };
    await waitFor(() => centred(40), 10_000, 'the decision line in the middle');
    await chip('Metrics').click();
    await page.waitForSelector('.mv-smartchip.is-on:has-text("Metrics")');
    expect(await page.$eval('.mv-seg[data-line="40"]', (e) => e.classList.contains('is-hit'))).toBe(true);
    // The metric line lies below the window: scrolled to, it is drawn as a hit.
    // The new hits bring line 40 into view again, a smooth scroll that may
    // still be settling on a busy machine and would take the list back there;
    // so the scroll is made again until the line is drawn.
    const below = (await page.$eval('.mv-lines', (el) => el.scrollTop)) + 500;
    await waitFor(
      async () =>
        page.$eval(
          '.mv-lines',
          (el, top) => {
            if (el.querySelector('.mv-seg[data-line="61"].is-hit')) return true;
            el.scrollTop = top;
            return false;
          },
          below,
        ),
      30_000,
      'the metric line drawn as a hit once scrolled to',
    );
    expect(await page.$$eval('.mv-seg.is-hit', (els) => els.map((e) => (e as HTMLElement).dataset.line))).toEqual(['40', '61']);
    await chip('Decisions').click();
    await chip('Metrics').click();
    await waitFor(async () => (await page.$$('.mv-seg.is-hit')).length === 0, 5_000, 'no hits');
  });

  it('a jump finds its line by the first 48 characters, clears the search and marks it for 1,800 ms of the tab shown', async () => {
    await page.locator('.mv-tsearch input').fill('budget');
    await waitFor(async () => (await lineTexts()).length === 3, 5_000, 'the search');
    const now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(now + 1000);
    await tab('Summary');
    await page.click('.mv-outline-item:has-text("Checklist")');
    await page.waitForSelector('.mv-seg[data-line="72"].is-jump');
    expect(await page.inputValue('.mv-tsearch input')).toBe('');
    expect(await page.$$('.mv-seg.is-jump')).toHaveLength(1);
    await page.clock.runFor(1799);
    expect(await page.$('.mv-seg[data-line="72"].is-jump')).not.toBeNull();
    await page.clock.runFor(1);
    await page.waitForSelector('.mv-seg.is-jump', { state: 'detached' });

    // Leaving the tab stops the removal; coming back shows the mark its full time again.
    await tab('Summary');
    await page.click('.mv-outline-item:has-text("Checklist")');
    await page.waitForSelector('.mv-seg[data-line="72"].is-jump');
    await page.clock.runFor(1000);
    await tab('Summary');
    await page.clock.runFor(2000);
    await tab('Transcript');
    await page.waitForSelector('.mv-seg[data-line="72"].is-jump');
    await page.clock.runFor(1799);
    expect(await page.$('.mv-seg[data-line="72"].is-jump')).not.toBeNull();
    await page.clock.runFor(1);
    await page.waitForSelector('.mv-seg.is-jump', { state: 'detached' });
    await page.clock.resume();

    await tab('Summary');
    await page.click('.mv-outline-item:has-text("Nowhere")');
    await toast("Couldn't find that line in the transcript");
    expect(await page.$eval('#meeting-view-probe [role=tab][aria-selected=true]', (e) => e.textContent)).toBe(' Transcript');
  });
});

describe('rail', () => {
  const ASK = '/api/mobile/meetings/ask';
  const rail = (label: string) => page.click(`.mv-railtab:has-text("${label}")`);

  it('Ask: a quick prompt is sent as it stands with the meeting id, Meta+Enter asks, empty and failed answers', async () => {
    await mount('mtg_weekly_sync');
    await waitForText(page, '.mv-title', 'Weekly sync');
    await page.click('.mv-quick button:has-text("Summarize decisions")');
    await page.waitForSelector('.mv-ask-answer strong');
    expect(JSON.parse(rig.svc.log.last('POST', ASK)!.body)).toMatchObject({
      prompt: 'List the concrete decisions made in this meeting, one per line.',
      meeting_id: 'mtg_weekly_sync',
    });
    expect(await text(page, '.mv-ask-answer')).toContain('Ana: Hello');
    await page.fill('.mv-ask-input', 'Who spoke?');
    await page.press('.mv-ask-input', 'Enter');
    expect(await page.inputValue('.mv-ask-input')).toBe('Who spoke?\n');
    await page.press('.mv-ask-input', 'Meta+Enter');
    await waitFor(() => JSON.parse(rig.svc.log.last('POST', ASK)!.body).prompt === 'Who spoke?', 5_000, 'the typed question');

    await mount('mtg_pricing');
    await waitForText(page, '.mv-title', 'Pricing review');
    await page.click('.mv-quick button:has-text("List action items")');
    await waitForText(page, '.mv-ask-answer em', 'No answer returned.');
    rig.svc.switches.respond({ method: 'POST', path: ASK, status: 500, body: { error: 'down' }, times: 1 });
    await page.click('.mv-quick button:has-text("Draft follow-up email")');
    await toast('Ask is unavailable right now');
    expect(await page.$('.mv-ask-answer')).toBeNull();
    await rail('Outline');
    await waitForText(page, '.mv-railempty', 'Generate a summary to get a clickable outline.');
  });

  it('Diagram: stored kinds get the dot and draw without a request; a decision is laid out as a flow; failures keep the doc; the scrim closes the dialog', async () => {
    const DIAGRAM = '/api/mobile/meetings/mtg_atlas_weekly/diagram';
    await mount('mtg_atlas_weekly');
    await waitForText(page, '.mv-title', 'Atlas weekly');
    await rail('Diagram');
    await waitForText(page, '.mv-railempty', 'Map this meeting as a mindmap.');
    expect(await page.$$eval('.mv-kind', (els) => els.map((e) => [e.textContent!.trim(), !!e.querySelector('.mv-kind-dot[title=Generated]')]))).toEqual([
      ['Mindmap', false], ['Flow', true], ['Timeline', true], ['Decision', false],
    ]);
    await page.click('.mv-kind:has-text("Flow")');
    await page.waitForSelector('.mv-canvas svg[aria-label="Diagram: From interviews to the walkthrough"]');
    expect(await page.$$('.mv-canvas .mg-node')).toHaveLength(3);
    expect(rig.svc.log.count('POST', DIAGRAM)).toBe(0);

    await page.click('.mv-kind:has-text("Decision")');
    await button('Generate', '.mv-diagram').click();
    await page.waitForSelector('.mv-canvas svg[aria-label="Diagram: Decisions of Atlas weekly"]');
    const centres = () => page.$$eval('.mv-canvas .mg-node-rect', (els) => els.map((r) => [Number(r.getAttribute('x')) + Number(r.getAttribute('width')) / 2, Number(r.getAttribute('y')) + Number(r.getAttribute('height')) / 2]));
    const placed = await centres();
    expect(placed).toHaveLength(4);
    // A chain laid out as a flow: one column, a layer per node, top to bottom.
    expect(placed.every(([x]) => Math.abs(x - 180) < 0.01)).toBe(true);
    expect(placed.map(([, y]) => y)).toEqual([...placed.map(([, y]) => y)].sort((a, b) => a - b));
    expect(await page.$eval('.mv-kind:has-text("Decision")', (e) => !!e.querySelector('.mv-kind-dot'))).toBe(true);

    rig.svc.switches.respond({ method: 'POST', path: DIAGRAM, status: 500, body: { error: 'down' }, times: 1 });
    await button('Regenerate', '.mv-diagram').click();
    await toast("Couldn't generate the diagram just now");
    expect(await centres()).toEqual(placed);

    await button('Open bigger').click();
    const dialog = await measure(page, '.mv-dialog');
    expect([dialog.width, dialog.height]).toEqual([1040, 720]);
    expect(await page.getAttribute('.mv-dialog', 'aria-label')).toBe('Decisions of Atlas weekly');
    await page.click('.mv-dialog .mg-svg');
    expect(await page.$('.mv-dialog')).not.toBeNull();
    await page.mouse.click(8, 8);
    await page.waitForSelector('.mv-dialog', { state: 'detached' });

    // Panel state ends with the tab.
    await rail('Ask');
    await rail('Diagram');
    await waitForText(page, '.mv-railempty', 'Map this meeting as a mindmap.');
    await page.click('.mv-kind:has-text("Decision")');
    await waitForText(page, '.mv-railempty', 'Map this meeting as a decision.');
  });

  it('the rail is 340 px beside the content while there is room, narrows to 300 px, then folds behind its toggle', async () => {
    const sizes: Array<[number, number]> = [[1360, 900], [1080, 800], [900, 800], [700, 800]];
    const got: Array<Record<string, unknown>> = [];
    for (const [w, h] of sizes) {
      await page.setViewportSize({ width: w, height: h });
      // The column's new width is seen after a layout and applied in the frame
      // after; four frames later its plan is drawn.
      await page.evaluate(() => new Promise((r) => {
        let n = 0;
        const step = () => (++n === 4 ? r(true) : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }));
      await page.waitForFunction(() => {
        const rail = document.querySelector('.mv-rail');
        const toggle = document.querySelector('.room-toggle.is-end');
        const seen = (el: Element | null) => !!el && el.getClientRects().length > 0;
        return seen(rail) !== seen(toggle);
      });
      const shown = await page.isVisible('.mv-rail');
      const content = await measure(page, '.mv-content');
      const rail = shown ? await measure(page, '.mv-rail') : null;
      got.push({
        w,
        rail: rail ? (rail.width >= 300 - 0.5 && rail.width <= 340 + 0.5 ? 'beside' : `width ${rail.width}`) : 'folded',
        besideContent: rail ? rail.left >= content.right - 1 : null,
        contentKeeps420: content.width >= 420 - 0.5,
        toggle: await page.isVisible('.room-toggle.is-end'),
      });
    }
    await page.setViewportSize({ width: 1360, height: 900 });
    await waitFor(async () => (await page.isVisible('.mv-rail')) && (await measure(page, '.mv-rail')).width === 340, 10_000, 'the rail back beside the content');
    for (const g of got) {
      expect(g.contentKeeps420, `content at ${g.w}`).toBe(true);
      if (g.rail === 'beside') expect(g, `at ${g.w}`).toMatchObject({ besideContent: true, toggle: false });
      else expect(g, `at ${g.w}`).toMatchObject({ rail: 'folded', toggle: true });
    }
    expect(got.at(-1)!.rail).toBe('folded');
  });
});

