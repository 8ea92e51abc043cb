// Home in the built page: the headline, chips and cards composed from a
// fixture organisation's lists, the greeting by the clock, loading and empty
// texts, sizes, and reviewed screenshots in the four themes.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { FakeService } from './harness';
import { matchBaseline } from './workspace-screenshots';
import { measure, openWorkspace, useRig, text, texts, waitForText } from './workspace-root-helpers';

const rig = useRig();

// The fixture organisation's answers, in the several field names the service uses.
const NEXT_STEPS = {
  groups: [
    {
      title: 'This week',
      items: [
        { text: 'Send the <b>launch</b> brief', due: 'Today' },
        { text: 'Book the studio for the walkthrough', due: 'tomorrow' },
        { text: 'Archive the pilot notes', done: true },
      ],
    },
    { title: 'Later', steps: [{ title: 'Draft the pricing page', date: 'Fri' }, { title: 'Ignored: groups win', checked: true }] },
  ],
  sections: [{ items: [{ text: 'Never shown: sections lose to groups' }] }],
  items: [{ label: 'Review the launch risks', when: 'due TODAY' }, { due: 'today' }, { task: 'Call the printer', completed: true }],
  count: 4,
};
const RISKS = [
  { title: 'Vendor contract unsigned', severity: 'Critical' },
  { title: 'Scope creep on onboarding', sev: 'high' },
  { text: 'Customer data export', level: 'crit' },
];
const MEETINGS = [
  { id: 'm1', title: 'Atlas weekly', time: '09:30', attendees: ['Mira Halden', 'Jon Ebbesen'] },
  { id: 'm2', title: 'Board prep', date: '2026-03-03', time: null, attendees: ['Ada Roux'] },
];
const SESSIONS = [{ id: 's1' }, { id: 's2' }, { id: 's3' }];

function answerWith(svc: FakeService, lists: { nextsteps?: unknown; risks?: unknown; meetings?: unknown; sessions?: unknown }) {
  const body = { nextsteps: lists.nextsteps, risks: { risks: lists.risks }, meetings: { meetings: lists.meetings }, sessions: { sessions: lists.sessions } };
  for (const [name, value] of Object.entries(body)) svc.switches.respond({ path: `/api/mobile/${name}`, status: 200, body: value });
}

const fixture = () => answerWith(rig.svc, { nextsteps: NEXT_STEPS, risks: RISKS, meetings: MEETINGS, sessions: SESSIONS });

async function homeAt(time: string, theme = 'dark', storage?: Record<string, string>): Promise<Page> {
  const page = await openWorkspace(rig, { time, theme, storage });
  await waitForText(page, '.hm-headline', /^Good/);
  await page.waitForSelector('.hm-totals');
  return page;
}

describe('Home', () => {
  it('composes the headline, chips and cards of the fixture organisation exactly', async () => {
    fixture();
    const page = await homeAt('2026-03-02T11:59:00');
    expect(await text(page, '.hm-headline')).toBe(
      'Good morning, Mira. You have 2 due today, 2 risks critical, and your vault holds 3 recorded sessions to draw on.',
    );
    expect(await page.$$eval('.hm-headline span', (els) => els.map((e) => [e.textContent, e.className]))).toEqual([
      ['2', 'plx-t-acc'],
      ['2 risks critical', 'plx-t-danger'],
      ['3', 'plx-t-acc'],
    ]);
    expect(await text(page, '.hm-label')).toBe('Morning brief · Mon, Mar 2');
    expect(await texts(page, '.hm-chip')).toEqual(['4 open steps', '2 critical risks', '2 meetings']);

    const cards = await page.$$eval('.hm-card', (els) => els.map((card) => ({
      head: card.querySelector('.hm-cardhead')!.textContent,
      rows: [...card.querySelectorAll('.hm-row')].map((r) => [...r.querySelectorAll('span:not(.hm-rowmain)')].map((s) => s.textContent)),
    })));
    expect(cards).toEqual([
      {
        head: "Today's PlanOpen",
        rows: [
          ['', 'Send the <b>launch</b> brief', 'Today'],
          ['', 'Book the studio for the walkthrough', 'tomorrow'],
          ['', 'Draft the pricing page', 'Fri'],
          ['', 'Review the launch risks', 'due TODAY'],
        ],
      },
      { head: 'Upcoming MeetingsOpen', rows: [['09:30', 'Atlas weekly', 'Mira Halden, Jon Ebbesen'], ['—', 'Board prep', 'Ada Roux']] },
      {
        head: 'Open Risks2 critical',
        rows: [['', 'Vendor contract unsigned', 'Critical'], ['', 'Scope creep on onboarding', 'high'], ['', 'Customer data export', 'crit']],
      },
      { head: 'This weekReports', rows: [] },
    ]);
    expect(await texts(page, '.hm-total')).toEqual(['4open steps', '3sessions', '3risks']);
    expect(await page.$$eval('.hm-riskdot', (els) => els.map((e) => e.classList.contains('is-crit')))).toEqual([true, false, true]);
    // The step text with markup characters is text, not markup.
    expect(await page.$$('.hm-steptext b')).toHaveLength(0);

    // Rows and links open their surfaces.
    await page.click('.hm-meeting');
    expect(await page.evaluate(() => location.hash)).toBe('#/meetings');
    await page.evaluate(() => (location.hash = '#/home'));
    await page.waitForSelector('.hm-totals');
    await page.click('.hm-card:last-child .plx-linkbtn');
    expect(await page.evaluate(() => location.hash)).toBe('#/reports');
    await page.close();
  });

  it.each([
    ['2026-03-02T11:59:00', 'Good morning'],
    ['2026-03-02T12:00:00', 'Good afternoon'],
    ['2026-03-02T17:59:00', 'Good afternoon'],
    ['2026-03-02T18:00:00', 'Good evening'],
  ])('greets by the local clock at %s', async (time, greeting) => {
    fixture();
    const page = await homeAt(time);
    expect(await text(page, '.hm-headline')).toMatch(new RegExp(`^${greeting}, Mira\\. `));
    expect(await text(page, '.hm-label')).toMatch(/^Morning brief · /);
    await page.close();
  });

  it('reads its loading texts until the answers arrive, and its empty texts for empty lists', async () => {
    answerWith(rig.svc, { nextsteps: { groups: [] }, risks: [], meetings: [], sessions: [] });
    // The lists are held until the loading texts are read.
    const holds = ['nextsteps', 'risks', 'meetings', 'sessions'].map((name) => rig.svc.switches.hold({ method: 'GET', path: `/api/mobile/${name}` }));
    const page = await openWorkspace(rig);
    await page.waitForSelector('.hm-root');
    expect(await text(page, '.hm-headline')).toBe('Pulling today together…');
    expect(await texts(page, '.hm-note')).toEqual(['Loading your next steps…', 'Loading…', 'Loading…']);
    expect(await texts(page, '.hm-total b')).toEqual(['0', '0', '0']);
    for (const hold of holds) hold.stop();
    await waitForText(page, '.hm-headline', /^Good/);
    await page.waitForFunction(() => document.querySelectorAll('.hm-note').length === 3 && !document.body.textContent!.includes('Loading'));
    expect(await text(page, '.hm-headline')).toBe('Good morning, Mira. You have 0 open next steps, and your vault holds 0 recorded sessions to draw on.');
    expect(await texts(page, '.hm-note')).toEqual(['Nothing open. Open Plan to block your day.', 'Capture a meeting with one click.', 'No active risks logged.']);
    expect(await texts(page, '.hm-chip')).toEqual(['0 open steps', '0 meetings']);
    await page.close();
  });

  it('asks each list once at a start, and again for the organisation the sign-in check chose instead of the stored one', async () => {
    fixture();
    const LISTS = ['nextsteps', 'risks', 'meetings', 'sessions'];
    const asked = () => LISTS.map((name) => rig.svc.log.filter('GET', `/api/mobile/${name}`).map((e) => e.headers['x-lyrvan-active-org']));
    const kept = await homeAt('2026-03-02T09:00:00');
    expect(asked()).toEqual(LISTS.map(() => ['org_northwind']));
    await kept.close();
    rig.svc.log.clear();
    // A stored organisation without a vault: the answer of "/api/mobile/me" makes the other one active.
    const moved = await homeAt('2026-03-02T09:00:00', 'dark', { 'lyrvan.active.org': 'org_fernhill' });
    for (const orgs of asked()) expect(orgs.at(-1)).toBe('org_northwind');
    expect(await text(moved, '.hm-headline')).toMatch(/^Good morning, Mira\. You have 2 due today/);
    await moved.close();
  });

  it('shows nothing but empty cards when every list is refused', async () => {
    // A refusal (not an unreachable service: that says so, see workspace-offline) reads as empty.
    for (const name of ['nextsteps', 'risks', 'meetings', 'sessions']) rig.svc.switches.respond({ path: `/api/mobile/${name}`, status: 403, body: 'no' });
    const page = await homeAt('2026-03-02T09:00:00');
    await page.waitForFunction(() => !document.body.textContent!.includes('Loading'));
    expect(await texts(page, '.hm-note')).toEqual(['Nothing open. Open Plan to block your day.', 'Capture a meeting with one click.', 'No active risks logged.']);
    await page.close();
  });

  it('lays the brief and the cards out at their sizes', async () => {
    fixture();
    const page = await homeAt('2026-03-02T09:00:00');
    expect(await measure(page, '.hm-root', ['padding-top', 'padding-right', 'padding-bottom'])).toMatchObject({ 'padding-top': '24px', 'padding-right': '30px', 'padding-bottom': '40px' });
    expect(await measure(page, '.hm-brief', ['border-top-left-radius', 'padding-top', 'padding-left', 'margin-bottom', 'border-top-width'])).toMatchObject({
      'border-top-left-radius': '18px', 'padding-top': '22px', 'padding-left': '24px', 'margin-bottom': '16px', 'border-top-width': '1px',
    });
    expect(await measure(page, '.hm-headline', ['font-size', 'line-height', 'letter-spacing'])).toMatchObject({ 'font-size': '28px', 'line-height': '35.84px', 'letter-spacing': '-0.28px' });
    expect(await measure(page, '.hm-label', ['font-size', 'letter-spacing', 'text-transform'])).toMatchObject({ 'font-size': '10.5px', 'letter-spacing': '1.68px', 'text-transform': 'uppercase' });
    const [plan, meetings] = await page.$$eval('.hm-card', (els) => els.slice(0, 2).map((e) => e.getBoundingClientRect().width));
    expect(plan / meetings).toBeCloseTo(1.35, 2);
    expect(await measure(page, '.hm-card', ['border-top-left-radius', 'padding-top', 'padding-left'])).toMatchObject({ 'border-top-left-radius': '16px', 'padding-top': '16px', 'padding-left': '18px' });
    expect(await measure(page, '.hm-row', ['padding-top', 'padding-left', 'column-gap', 'border-top-width'])).toMatchObject({ 'padding-top': '11px', 'padding-left': '4px', 'column-gap': '12px', 'border-top-width': '1px' });
    // (Its 1.5px line is drawn whole-pixel at this device ratio, so only its style is read.)
    expect(await measure(page, '.hm-check', ['border-top-style', 'border-top-left-radius'])).toMatchObject({ width: 18, height: 18, 'border-top-style': 'solid', 'border-top-left-radius': '6px' });
    expect(await measure(page, '.hm-time', ['font-size'])).toMatchObject({ width: 58, 'font-size': '12px' });
    expect(await measure(page, '.hm-chip', ['padding-top', 'padding-left', 'border-top-left-radius', 'font-size', 'font-weight'])).toMatchObject({
      'padding-top': '7px', 'padding-left': '13px', 'border-top-left-radius': '9px', 'font-size': '12px', 'font-weight': '500',
    });
    expect(await measure(page, '.hm-total b', ['font-size', 'font-weight'])).toMatchObject({ 'font-size': '32px', 'font-weight': '700' });
    await page.close();
  });

  for (const theme of ['dark', 'light', 'pastel', 'natural'] as const) {
    it(`matches its reviewed baseline in the ${theme} theme`, async () => {
      fixture();
      const page = await homeAt('2026-03-02T09:30:00', theme);
      await page.waitForFunction(() => Array.from(document.images).every((i) => i.complete && i.naturalWidth > 0));
      // The orb settles into its still picture under reduced motion: its frames
      // and timers run on the page's fake clock.
      await page.clock.runFor(1500);
      const shot = await page.screenshot({ animations: 'disabled', caret: 'hide' });
      await page.close();
      expect(await matchBaseline(rig.browser.context, `workspace-home-${theme}`, shot)).toBeNull();
    });
  }
});
