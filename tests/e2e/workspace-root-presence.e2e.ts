// The presence panel in the built page against the local service: the exact
// request bodies, the reply window, citations into "In context", chat actions,
// the apology, dictation with a fake recogniser and spoken replies with fake
// speech output.
import { beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { waitFor } from './harness';
import { chatBodies, hash, measure, openWorkspace, useRig, text, texts, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();
beforeEach(() => {
  rig.svc.chat.scripts.length = 0;
});

const status = (page: Page) => text(page, '.plx-pr-status');
const reply = (page: Page) => page.$eval('.plx-pr-replytext', (e) => e.firstChild?.textContent ?? '').catch(() => '');

async function ask(page: Page, prompt: string): Promise<void> {
  await page.fill('.plx-pr-field', prompt);
  await page.press('.plx-pr-field', 'Enter');
  await waitForText(page, '.plx-pr-status', 'Ready · grounded in your vault');
}

/**
 * Fake speech services for the page: a recogniser the test drives through
 * window.__rec (results, errors, ends) and speech output that speaks until the
 * test ends it. Every recogniser's creation time is kept in window.__recMade.
 */
function fakeSpeech() {
  if (window !== window.top) return;
  type Rec = { onresult: ((e: unknown) => void) | null; onerror: ((e: unknown) => void) | null; onend: (() => void) | null };
  const w = window as unknown as Record<string, unknown>;
  const made: number[] = [];
  w.__recMade = made;
  w.__recMode = 'ok';
  class FakeRecognition {
    lang = '';
    interimResults = false;
    continuous = false;
    maxAlternatives = 0;
    onresult: Rec['onresult'] = null;
    onerror: Rec['onerror'] = null;
    onend: Rec['onend'] = null;
    constructor() {
      made.push(performance.now());
      w.__rec = this;
    }
    start() {
      // Chromium without its speech service: every run fails with "network".
      if (w.__recMode === 'network') setTimeout(() => { this.onerror?.({ error: 'network' }); this.onend?.(); }, 5);
    }
    stop() {}
    abort() {}
  }
  w.SpeechRecognition = FakeRecognition;
  w.__hear = (results: Array<[string, boolean]>) =>
    (w.__rec as Rec).onresult?.({ resultIndex: 0, results: results.map(([t, f]) => Object.assign([{ transcript: t }], { isFinal: f })) });
  const spoken: Array<{ text: string; onend: (() => void) | null }> = [];
  w.__spoken = spoken;
  Object.defineProperty(window, 'speechSynthesis', {
    configurable: true,
    value: { cancel: () => { w.__cancels = ((w.__cancels as number) || 0) + 1; }, speak: (u: { text: string; onend: (() => void) | null }) => spoken.push(u), getVoices: () => [] },
  });
  w.SpeechSynthesisUtterance = class {
    text: string;
    onend: (() => void) | null = null;
    onerror = null;
    onstart = null;
    onboundary = null;
    lang = '';
    rate = 1;
    pitch = 1;
    constructor(t: string) {
      this.text = t;
    }
  };
}

describe('presence panel', () => {
  it("sends exactly the prompt typed, shows the answer's sources in context and opens the first", async () => {
    const page = await openWorkspace(rig);
    expect(await texts(page, '.plx-pr-qp')).toEqual(['What changed recently?', "What's due today?", 'Summarize open risks']);
    expect(await text(page, '.plx-pr-caption')).toBe('Lyrvan Pallix · Presence');
    expect(await status(page)).toBe('Ready · grounded in your vault');
    await ask(page, "What's due today?");
    expect(chatBodies(rig.svc)).toEqual(['{"prompt":"What\'s due today?"}']);
    expect(await reply(page)).toContain('Write the onboarding checklist');
    expect(await page.$eval('.plx-pr-replytext .plx-linkbtn', (e) => e.textContent)).toBe('Open in Ask →');

    await ask(page, 'What did the kickoff say about the onboarding checklist?');
    const cards = await page.$$eval('.plx-pr-card', (els) => els.map((e) => [e.querySelector('.plx-pr-cardlabel')!.textContent, e.querySelector('.plx-pr-cardcap')!.textContent]));
    expect(cards).toContainEqual(['Atlas launch — kickoff', 'Note · cited by Lyrvan']);
    expect(cards.length).toBeGreaterThan(1);
    // The first citation opened in the viewer: it is the recent document.
    const recents = await page.evaluate(() => JSON.parse(localStorage.getItem('lyrvan.pallix.recents.org_northwind') || '[]'));
    expect(recents[0]).toMatchObject({ kind: 'doc', id: 'notes/atlas/kickoff.md' });
    await page.click('.plx-pr-clear');
    await waitForText(page, '.plx-pr-ctxempty p', 'Links you open and sources Lyrvan cites collect here — tap one to reopen it in the center.');
    await page.close();
  });

  it('adds the chosen model, the focused project and "Just me" to the request', async () => {
    const page = await openWorkspace(rig);
    await waitForText(page, '.plx-pr-modelname', 'Pallix Large');
    expect(await text(page, '.plx-pr-modelcap')).toBe('LLM registry · 200k context · tools · vision');
    await page.click('.plx-pr-modelbtn');
    const pop = await measure(page, '.plx-pr-modelpop', ['z-index', 'max-height']);
    const button = await measure(page, '.plx-pr-modelbtn');
    expect([pop.top - button.bottom, pop['z-index'], pop['max-height']]).toEqual([6, '46', '300px']);
    expect(await texts(page, '.plx-pr-modelpop .plx-pop-row')).toEqual([
      'Pallix Largepallix', 'Pallix Fastpallix', 'Northwind on-siteHosted in the studio; vault only',
      'Lyrvan Handlerlyrvan', 'Gemini 2 Flashgoogle-gemini', 'Studio WriterNorthwind Labs',
    ]);
    await page.click('.plx-pr-modelpop .plx-pop-row:has-text("Pallix Fast")');
    await page.waitForSelector('.plx-pr-modelpop', { state: 'detached' });
    await page.click('.plx-tb-proj');
    await page.click('.plx-pop-proj .plx-pop-row:has-text("Atlas launch")');
    await page.click('button[aria-label="Just me"]');
    await ask(page, 'Summarize open risks');
    expect(JSON.parse(chatBodies(rig.svc)[0])).toEqual({
      prompt: 'Summarize open risks', llm_id: 'pallix-fast', project_id: 'prj_atlas', project: 'prj_atlas', person: 'usr_mira',
    });
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.ask.llm'))).toBe('pallix-fast');
    await page.close();
  });

  it('shows the last 260 characters of a long answer, as text', async () => {
    const long = '<b>x</b>' + 'abcdefghij'.repeat(99) + '<i>y</i>';
    rig.svc.chat.scripts.push([...long.match(/.{1,20}/g)!.map((delta) => ({ delta })), { done: true }]);
    const page = await openWorkspace(rig);
    await ask(page, 'long');
    expect(await reply(page)).toBe(long.slice(-260));
    expect(await page.$$('.plx-pr-replytext i')).toHaveLength(0);
    const box = await measure(page, '.plx-pr-reply', ['max-height', 'overflow-y']);
    expect([box['max-height'], box['overflow-y']]).toEqual(['150px', 'auto']);
    await page.close();
  });

  it('switches to the Sessions surface on an "open_ids" action naming memory', async () => {
    rig.svc.chat.scripts.push([{ kind: 'action', action: 'open_ids', surface: 'memory' }, { delta: 'Opening your sessions.' }, { done: true }]);
    const page = await openWorkspace(rig);
    await ask(page, 'open my sessions');
    expect(await hash(page)).toBe('#/sessions');
    await waitForToast(page, 'Opening Sessions');
    await page.close();
  });

  it('answers with the apology when the service fails', async () => {
    rig.svc.switches.respond({ path: '/api/desktop/chat', status: 500, body: 'down' });
    const page = await openWorkspace(rig);
    await ask(page, 'anything');
    expect(await reply(page)).toBe("I couldn't reach your vault just now. Please try again.");
    await page.close();
  });
});

describe('dictation and spoken replies', () => {
  it('dictates final and interim words, sends only the final ones, and restarts 120 ms after a self-end but never after stop', async () => {
    const page = await openWorkspace(rig, { init: fakeSpeech });
    await page.click('.plx-pr-orb');
    await waitForText(page, '.plx-pr-status', 'Listening…');
    expect(await page.$eval('.plx-pr-mic', (e) => e.classList.contains('is-on'))).toBe(true);
    await page.evaluate(() => (window as unknown as { __hear: (r: unknown) => void }).__hear([['hello', true]]));
    await page.evaluate(() => (window as unknown as { __hear: (r: unknown) => void }).__hear([[' world', true], ['and', false]]));
    expect(await page.inputValue('.plx-pr-field')).toBe('hello world and');

    // The recogniser stops by itself after a pause: a new one 120 ms later.
    await page.evaluate(() => ((window as unknown as { __rec: { onend: () => void } }).__rec.onend()));
    await waitFor(() => page.evaluate(() => (window as unknown as { __recMade: number[] }).__recMade.length === 2), 2_000, 'the restart');
    const gap = await page.evaluate(() => {
      const made = (window as unknown as { __recMade: number[] }).__recMade;
      return made[1] - made[0];
    });
    expect(gap).toBeGreaterThanOrEqual(120);

    await page.click('.plx-pr-mic');
    await waitForText(page, '.plx-pr-status', 'Ready · grounded in your vault');
    expect(JSON.parse(chatBodies(rig.svc)[0])).toEqual({ prompt: 'hello world' });
    // An end after stop starts nothing.
    await page.evaluate(() => ((window as unknown as { __rec: { onend: (() => void) | null } }).__rec.onend?.()));
    await page.clock.runFor(400);
    expect(await page.evaluate(() => (window as unknown as { __recMade: number[] }).__recMade.length)).toBe(2);
    await page.close();
  });

  it('stops listening when the speech service cannot be reached, and says why', async () => {
    const page = await openWorkspace(rig, { init: fakeSpeech });
    await page.evaluate(() => ((window as unknown as Record<string, unknown>).__recMode = 'network'));
    await page.click('.plx-pr-mic');
    await waitForToast(page, "Voice input stopped — the speech service can't be reached");
    expect(await status(page)).toBe('Ready · grounded in your vault');
    await page.clock.runFor(500);
    expect(await page.evaluate(() => (window as unknown as { __recMade: number[] }).__recMade.length)).toBe(1);
    expect(chatBodies(rig.svc)).toEqual([]);
    await page.close();
  });

  it('reads answers aloud with voice replies on, and switching them off returns to idle at once', async () => {
    rig.svc.chat.scripts.push([{ delta: 'Three things are due.' }, { done: true }]);
    const page = await openWorkspace(rig, { init: fakeSpeech });
    await waitForText(page, '.plx-pr-voice', 'Voice replies off');
    await page.click('.plx-pr-voice');
    await waitForText(page, '.plx-pr-voice', 'Voice replies on');
    await page.fill('.plx-pr-field', 'what is due');
    await page.press('.plx-pr-field', 'Enter');
    await waitForText(page, '.plx-pr-status', 'Answering');
    await waitFor(() => page.evaluate(() => (window as unknown as { __spoken: unknown[] }).__spoken.length === 1), 5_000, 'the reading');
    expect(await page.evaluate(() => (window as unknown as { __spoken: Array<{ text: string }> }).__spoken[0].text)).toBe('Three things are due.');
    await page.click('.plx-pr-voice');
    expect(await status(page)).toBe('Ready · grounded in your vault');
    expect(await text(page, '.plx-pr-voice')).toBe('Voice replies off');
    await page.close();
  });
});
