// Ask's conversation history and voice mode in the built page against the
// local service: the drawer's list, search, renames and removals; reopening a
// conversation with its model; newest reopen wins; voice mode with fake speech
// and microphone: a spoken question answered aloud, muting, errors, leaving
// while the microphone opens, the orb on a new canvas, and no reply read after
// a stop.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { heldAnswer, upstreamDown, type StreamGate } from '../fake-service/fixtures/ask-streams.mjs';
import { waitFor } from './harness';
import { speech, speechFakes } from './speech-fakes';
import { chatBodies, openWorkspace, text, texts, useRig, waitForText, type TabOptions } from './workspace-root-helpers';

const rig = useRig();

// The page's clock (see openWorkspace) is the hour the sample conversations are placed around.
const PAGE_NOW = Date.parse('2026-03-02T09:30:00');
const hoursAgo = (h: number) => new Date(PAGE_NOW - h * 3_600_000).toISOString();

async function openAsk(opts: TabOptions = {}): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/ask', ...opts });
  await page.waitForSelector('.ask-root');
  await waitForText(page, '.ask-model-name', /\S/);
  return page;
}

const live = (page: Page) => text(page, '.ask-live');
const gate = (): StreamGate => rig.svc.chat.gate();
const rowTitles = (page: Page) => texts(page, '.ask-hist-title');

async function openHistory(page: Page): Promise<void> {
  await page.click('button[title="History"]');
  await page.waitForSelector('.ask-drawer');
}

/** Conversations of the sample organisation in place of the service's own. */
function conversations(...records: Array<Record<string, unknown>>): void {
  rig.svc.chat.conversations = [];
  for (const r of records) rig.svc.chat.addConversation(r);
}

const TWO_TURNS = [
  { role: 'system', content: 'You are Lyrvan.' },
  { role: 'user', content: 'Which client ships first?' },
  { role: 'tool', content: '{"count":3}' },
  { role: 'assistant', content: 'The web client.', llm_label: 'Pallix Large' },
];

describe('history', () => {
  it('lists conversations after "Loading…", and a list that fails or comes late changes nothing', async () => {
    conversations(
      { chat_id: 'c1', title: 'Atlas launch order', llm_label: 'Claude 3.5 Sonnet', updated_at: hoursAgo(2), messages: TWO_TURNS },
      { chat_id: 'c2', title: '', updated_at: hoursAgo(30), messages: [{ role: 'user', content: 'hi' }] },
    );
    const page = await openAsk();
    const hold = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/chat/sessions', times: 2 });
    await openHistory(page);
    await hold.arrived(1);
    expect(await text(page, '.ask-drawer-empty')).toBe('Loading…');
    // Closed before its list came: that list is dropped, and the next opening waits for its own.
    await page.click('.ask-drawer button[title="Close"]');
    await openHistory(page);
    await hold.arrived(2);
    hold.release(0);
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/chat/sessions')[0]?.answeredAt !== undefined, 5_000, 'the first list');
    expect(await text(page, '.ask-drawer-empty')).toBe('Loading…');
    hold.release(1);
    await page.waitForSelector('.ask-hist-row');
    expect(await rowTitles(page)).toEqual(['Atlas launch order', 'Untitled chat']);
    expect(await texts(page, '.ask-hist-line')).toEqual(['Claude 3.5 Sonnet · 1 turn · 2h ago', '1 turn · 1d ago']);
    expect(await page.getAttribute('.ask-drawer-search', 'placeholder')).toBe('Search conversations…');
    // A click inside the drawer keeps it; one on the backdrop closes it.
    await page.click('.ask-drawer-head');
    await page.mouse.click(100, 400);
    await page.waitForSelector('.ask-drawer', { state: 'detached' });

    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/chat/sessions', status: 500, body: 'down', times: 1 });
    await openHistory(page);
    await waitForText(page, '.ask-drawer-empty', 'No conversations yet.');
    await page.close();
  });

  it('renames and removes on this device only, whatever the dialogs return', async () => {
    conversations(
      { chat_id: 'c1', title: 'Atlas launch order', updated_at: hoursAgo(2), messages: TWO_TURNS },
      { chat_id: 'c2', title: 'Open risks', updated_at: hoursAgo(3), messages: TWO_TURNS },
    );
    const page = await openAsk();
    await openHistory(page);
    await page.waitForSelector('.ask-hist-row');
    const before = rig.svc.log.entries.length;
    const dialog = (kind: 'prompt' | 'confirm', answer: string) => page.evaluate(([k, a]) => {
      const w = window as unknown as Record<string, unknown>;
      w[k as string] = (...args: unknown[]) => {
        w.__asked = args;
        return (0, eval)(a as string);
      };
    }, [kind, answer] as const);

    await dialog('prompt', '"  Pricing talk  "');
    await page.click('.ask-hist-row:first-child button[title="Rename"]');
    await waitFor(async () => (await rowTitles(page))[0] === 'Pricing talk', 5_000, 'the rename');
    expect(await page.evaluate(() => (window as unknown as { __asked: unknown }).__asked)).toEqual(['Rename conversation', 'Atlas launch order']);
    await page.fill('.ask-drawer-search', 'pricing');
    expect(await rowTitles(page)).toEqual(['Pricing talk']);
    await page.fill('.ask-drawer-search', 'launch');
    expect(await rowTitles(page)).toEqual([]);
    expect(await text(page, '.ask-drawer-empty')).toBe('No conversations yet.');
    await page.fill('.ask-drawer-search', '');

    await dialog('prompt', 'null');
    await page.click('.ask-hist-row:first-child button[title="Rename"]');
    await dialog('prompt', 'Promise.resolve(undefined)');
    await page.click('.ask-hist-row:first-child button[title="Rename"]');
    expect(await rowTitles(page)).toEqual(['Pricing talk', 'Open risks']);
    await dialog('prompt', 'Promise.resolve("   ")');
    await page.click('.ask-hist-row:first-child button[title="Rename"]');
    await waitFor(async () => (await rowTitles(page))[0] === 'Atlas launch order', 5_000, 'the service title back');

    await dialog('confirm', 'false');
    await page.click('.ask-hist-row:nth-child(2) button[title="Delete"]');
    await dialog('confirm', 'Promise.reject(new Error("dialog refused"))');
    await page.click('.ask-hist-row:nth-child(2) button[title="Delete"]');
    expect(await rowTitles(page)).toEqual(['Atlas launch order', 'Open risks']);
    await dialog('confirm', 'Promise.resolve(true)');
    await page.click('.ask-hist-row:nth-child(2) button[title="Delete"]');
    await waitFor(async () => (await rowTitles(page)).length === 1, 5_000, 'the removal');
    expect(await page.evaluate(() => (window as unknown as { __asked: unknown }).__asked)).toEqual(['Remove this conversation from your history?']);
    expect(rig.svc.log.entries.slice(before).filter((e) => e.method !== 'GET' || e.path.startsWith('/api/mobile/chat'))).toEqual([]);

    await page.reload();
    await page.waitForSelector('.ask-root');
    await openHistory(page);
    await page.waitForSelector('.ask-hist-row');
    expect(await rowTitles(page)).toEqual(['Atlas launch order']);
    await page.close();
  });

  it('reopens a conversation with the model used in it, in place of the one shown', async () => {
    conversations(
      { chat_id: 'a/b', title: 'Slash id', llm_id: 'pallix-large', answer_llm_id: 'pallix-fast', updated_at: '2026-03-01T10:00:00Z', messages: TWO_TURNS },
      { chat_id: 'remembered', title: 'Remembered model', llm_id: 'pallix-large', answer_llm_id: 'pallix-fast', updated_at: hoursAgo(1), messages: TWO_TURNS },
      { chat_id: 'entry-only', title: 'Entry model', llm_id: 'studio-writer', answer_llm_id: '', updated_at: hoursAgo(3), messages: TWO_TURNS },
    );
    const page = await openAsk({ storage: { 'lyrvan.desk.ask.convModel': JSON.stringify({ remembered: 'gemini-2-flash' }) } });
    rig.svc.chat.scripts.push(upstreamDown);
    await page.fill('.ask-input', 'Fails first');
    await page.press('.ask-input', 'Enter');
    await page.waitForSelector('.ask-retry');

    const reopen = async (title: string) => {
      await openHistory(page);
      await page.click(`.ask-hist-open:has-text("${title}")`);
      await page.waitForSelector('.ask-drawer', { state: 'detached' });
    };
    await reopen('Slash id');
    await waitFor(async () => (await texts(page, '.ask-bubble-user')).join() === 'Which client ships first?', 5_000, 'the reopened turns');
    expect(rig.svc.log.last('GET', /^\/api\/mobile\/chat\/a/)!.url).toBe('/api/mobile/chat/a%2Fb?date=2026-03-01T10%3A00%3A00Z');
    expect(await page.$('.ask-retry')).toBeNull();
    expect(await texts(page, '.ask-answer')).toEqual(['The web client.']);
    expect(await text(page, '.ask-unsourced')).toBe('Unverified — no vault sources cited');
    expect(await page.$$('.ask-followup')).toHaveLength(0);
    expect(await text(page, '.ask-model-tag')).toBe('Pallix Large');
    await waitForText(page, '.ask-model-name', 'Pallix Fast');

    await reopen('Remembered model');
    await waitForText(page, '.ask-model-name', 'Gemini 2 Flash');
    await reopen('Entry model');
    await waitForText(page, '.ask-model-name', 'Studio Writer');
    await openHistory(page);
    // The drawer says "Loading…" until the list is back.
    await waitForText(page, '.ask-hist-row.is-active .ask-hist-title', 'Entry model');
    await page.click('.ask-drawer button[title="Close"]');

    // The next prompt continues the reopened conversation.
    rig.svc.chat.scripts.push([{ delta: 'More.' }, { done: true }]);
    await page.fill('.ask-input', 'Go on');
    await page.press('.ask-input', 'Enter');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    expect(JSON.parse(chatBodies(rig.svc).at(-1)!)).toMatchObject({ prompt: 'Go on', chat_id: 'entry-only', llm_id: 'studio-writer' });

    rig.svc.switches.respond({ method: 'GET', path: '/api/mobile/chat/a%2Fb', status: 500, body: 'down', times: 1 });
    await reopen('Slash id');
    await waitForText(page, '.ask-notice-text', "Couldn't load that conversation.");
    expect(await texts(page, '.ask-bubble-user')).toEqual(['Which client ships first?', 'Go on']);
    await page.close();
  });

  it('reopening stops a held answer and shows nothing of it; the newest reopen wins', async () => {
    conversations(
      { chat_id: 'cA', title: 'First', updated_at: hoursAgo(1), messages: [{ role: 'user', content: 'question A' }, { role: 'assistant', content: 'answer A' }] },
      { chat_id: 'cB', title: 'Second', updated_at: hoursAgo(2), messages: [{ role: 'user', content: 'question B' }, { role: 'assistant', content: 'answer B' }] },
    );
    const page = await openAsk();
    const g = gate();
    rig.svc.chat.scripts.push(heldAnswer(g));
    await page.fill('.ask-input', 'Held');
    await page.press('.ask-input', 'Enter');
    await g.reached;
    const holdA = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/chat/cA', times: 1 });
    await openHistory(page);
    await page.click('.ask-hist-open:has-text("First")');
    await waitFor(() => rig.svc.log.last('POST', '/api/desktop/chat')?.closedAt !== undefined, 10_000, 'the held stream to close');
    expect(rig.svc.log.last('POST', '/api/desktop/chat')!.closedEarly).toBe(true);
    g.release();
    await holdA.arrived(1);
    await openHistory(page);
    await page.click('.ask-hist-open:has-text("Second")');
    await waitFor(async () => (await texts(page, '.ask-bubble-user')).join() === 'question B', 5_000, 'B');
    holdA.release();
    await waitFor(() => rig.svc.log.last('GET', '/api/mobile/chat/cA')?.answeredAt !== undefined, 5_000, 'A to answer');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await texts(page, '.ask-bubble-user')).toEqual(['question B']);
    expect(await texts(page, '.ask-answer')).toEqual(['answer B']);

    // A question sent while a reopen loads is newer: the late conversation is dropped.
    const holdB = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/chat/cA', times: 1 });
    await openHistory(page);
    await page.click('.ask-hist-open:has-text("First")');
    await holdB.arrived(1);
    rig.svc.chat.scripts.push([{ delta: 'Fresh answer.' }, { done: true }]);
    await page.fill('.ask-input', 'Fresh question');
    await page.press('.ask-input', 'Enter');
    await waitFor(async () => (await texts(page, '.ask-answer')).includes('Fresh answer.'), 10_000, 'the fresh answer');
    holdB.release();
    await waitFor(() => rig.svc.log.last('GET', '/api/mobile/chat/cA')?.answeredAt !== undefined, 5_000, 'A to answer');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await texts(page, '.ask-bubble-user')).toEqual(['question B', 'Fresh question']);
    await page.close();
  });
});

/** Frames requested and not yet run or cancelled, counted in the page. */
function countFrames() {
  if (window !== window.top) return;
  const pending = new Set<number>();
  const request = window.requestAnimationFrame.bind(window);
  const cancel = window.cancelAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => {
    const id = request((t) => {
      pending.delete(id);
      cb(t);
    });
    pending.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    pending.delete(id);
    cancel(id);
  };
  (window as unknown as { __pendingFrames: () => number }).__pendingFrames = () => pending.size;
}

describe('voice mode', () => {
  it('hears a question, sends it, reads the answer aloud at the stored rate and goes back to idle', async () => {
    rig.svc.chat.scripts.length = 0;
    const page = await openWorkspace(rig, { route: '/ask', init: speechFakes, storage: { 'lyrvan.ask.rate': '1.25' } });
    await page.waitForSelector('.ask-root');
    const voice = speech(page);
    await page.click('button[title="Voice mode"]');
    await page.waitForSelector('.ask-voice');
    expect(await page.getAttribute('button[title="Voice mode"]', 'aria-pressed')).toBe('true');
    expect(await page.$('.ask-composer')).toBeNull();
    expect(await text(page, '.ask-voice-state')).toBe('Tap to speak');
    expect(await page.getAttribute('.ask-voice-mic', 'aria-label')).toBe('Tap to speak');

    const g = gate();
    rig.svc.chat.scripts.push([{ delta: 'Two tasks are due: **the checklist** and the walkthrough.' }, g, { done: true }]);
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Listening…');
    expect(await page.$eval('.ask-voice-mic', (e) => e.classList.contains('is-on'))).toBe(true);
    await voice.hear([['what is', false]]);
    await waitForText(page, '.ask-voice-partial', 'what is');
    await voice.hear([['what is due today', true]]);
    await voice.end();
    await waitForText(page, '.ask-live', 'You said: what is due today');
    await waitForText(page, '.ask-voice-state', 'Thinking…');
    expect(JSON.parse(chatBodies(rig.svc)[0]).prompt).toBe('what is due today');
    let st = await voice.state();
    expect(st.media).toMatchObject({ requests: 1, stoppedTracks: 1, liveTracks: 0 });
    expect(st.audio).toEqual({ contexts: 1, closed: 1, analysers: [{ fftSize: 2048, smoothing: 0.8 }] });
    expect(st.recognition.interim).toBe(true);
    g.release();
    await waitForText(page, '.ask-voice-state', 'Speaking…');
    st = await voice.state();
    expect(st.synthesis.spoken).toEqual([{ text: 'Two tasks are due: the checklist and the walkthrough.', rate: 1.25 }]);
    await voice.boundary();
    await voice.finishSpeaking();
    await waitForText(page, '.ask-voice-state', 'Tap to speak');

    // The rate steps 1.25 → 1.5 → 0.75 → 1, each stored.
    const rates: Array<[string, string | null]> = [];
    for (let i = 0; i < 4; i++) {
      rates.push([await text(page, '.ask-voice-btn:nth-child(2)'), await page.evaluate(() => localStorage.getItem('lyrvan.ask.rate'))]);
      await page.click('.ask-voice-btn:nth-child(2)');
    }
    expect(rates).toEqual([['1.25×', '1.25'], ['1.5×', '1.5'], ['0.75×', '0.75'], ['1×', '1']]);
    expect(await text(page, '.ask-voice-btn:nth-child(2)')).toBe('1.25×');

    // Muted: answered in text only, idle after the answer.
    await page.click('.ask-voice-btn:has-text("Mute voice")');
    expect(await text(page, '.ask-voice-btn:nth-child(1)')).toBe('Unmute voice');
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.ask.muted'))).toBe('1');
    rig.svc.chat.scripts.push([{ delta: 'Quiet answer.' }, { done: true }]);
    await page.click('.ask-voice-mic');
    await voice.hear([['and tomorrow', true]]);
    await voice.end();
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the muted answer');
    await waitForText(page, '.ask-voice-state', 'Tap to speak');
    expect((await voice.state()).synthesis.spoken).toHaveLength(1);

    await page.click('.ask-voice-btn:has-text("Exit voice")');
    await page.waitForSelector('.ask-composer');
    expect(await page.getAttribute('button[title="Voice mode"]', 'aria-pressed')).toBe('false');
    await page.close();
  });

  it.each([
    ['not-allowed', 'Microphone access is blocked — allow it for this app, then reload.'],
    ['service-not-allowed', "Voice recognition isn't available here — type your question instead."],
    ['network', 'Voice error: network'],
    ['no-speech', null],
  ])('a recognition error "%s" gives its notice and returns to idle', async (code, notice) => {
    const page = await openWorkspace(rig, { route: '/ask', init: speechFakes });
    await page.waitForSelector('.ask-root');
    const voice = speech(page);
    await page.click('button[title="Voice mode"]');
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Listening…');
    await voice.error(code);
    await voice.end();
    await waitForText(page, '.ask-voice-state', 'Tap to speak');
    if (notice) expect(await text(page, '.ask-notice-text')).toBe(notice);
    else expect(await page.$('.ask-notice')).toBeNull();
    expect((await voice.state()).media.liveTracks).toBe(0);
    expect(chatBodies(rig.svc)).toEqual([]);
    await page.close();
  });

  it('releases a microphone that opens after the exit; a new canvas draws with one frame loop; a late final sends nothing', async () => {
    const page = await openWorkspace(rig, { route: '/ask', init: speechFakes });
    await page.waitForSelector('.ask-root');
    const voice = speech(page);
    // Frames the page asks for besides the orb's (the presence panel's own orb) are the baseline.
    await page.evaluate(countFrames);
    const pendingFrames = () => page.evaluate(() => (window as unknown as { __pendingFrames: () => number }).__pendingFrames());
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const baseline = await pendingFrames();
    await page.click('button[title="Voice mode"]');
    await voice.holdMicrophone();
    await page.click('.ask-voice-mic');
    await waitFor(async () => (await voice.state()).media.held === 1, 5_000, 'the microphone request');
    await page.click('.ask-voice-btn:has-text("Exit voice")');
    await voice.releaseMicrophone();
    await waitFor(async () => (await voice.state()).media.stoppedTracks === 1, 5_000, 'the late track to stop');
    expect((await voice.state()).audio).toMatchObject({ contexts: 1, closed: 1 });
    expect((await voice.state()).recognition.starts).toBe(0);

    // In again: the orb draws on the new canvas, and only its loop asks for frames.
    await page.click('button[title="Voice mode"]');
    await page.waitForSelector('.ask-voice canvas');
    await waitFor(
      () => page.$eval('.ask-voice canvas', (c) => {
        const d = (c as HTMLCanvasElement).getContext('2d')!.getImageData(0, 0, (c as HTMLCanvasElement).width, (c as HTMLCanvasElement).height).data;
        for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
        return false;
      }),
      5_000,
      'drawn pixels',
    );
    for (let i = 0; i < 5; i++) {
      expect(await pendingFrames()).toBe(baseline + 1);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }

    // A recognition still running after the exit cannot send.
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Listening…');
    await page.click('.ask-voice-btn:has-text("Exit voice")');
    await voice.hear([['what is due', true]]);
    await voice.end();
    // A prompt typed after it is the first and only one the service gets.
    rig.svc.chat.scripts.push([{ delta: 'Typed.' }, { done: true }]);
    await page.fill('.ask-input', 'typed after');
    await page.press('.ask-input', 'Enter');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the typed answer');
    expect(chatBodies(rig.svc).map((b) => JSON.parse(b).prompt)).toEqual(['typed after']);
    expect((await voice.state()).media.liveTracks).toBe(0);
    await page.close();
  });

  it('works without a 2D context for the orb', async () => {
    const page = await openWorkspace(rig, { route: '/ask', init: speechFakes });
    await page.waitForSelector('.ask-root');
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.evaluate(() => {
      const own = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, ...args: unknown[]) {
        return this.classList.contains('ask-voice-orb') ? null : (own as (...a: unknown[]) => unknown).apply(this, args);
      } as typeof own;
    });
    const voice = speech(page);
    rig.svc.chat.scripts.push([{ delta: 'Still here.' }, { done: true }]);
    await page.click('button[title="Voice mode"]');
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Listening…');
    await voice.hear([['are you there', true]]);
    await voice.end();
    await waitForText(page, '.ask-voice-state', 'Speaking…');
    await voice.boundary();
    await voice.finishSpeaking();
    await waitForText(page, '.ask-voice-state', 'Tap to speak');
    expect((await voice.state()).synthesis.spoken.map((s) => s.text)).toEqual(['Still here.']);
    expect(errors).toEqual([]);
    await page.close();
  });

  it('never reads a stopped answer aloud, never listens while an answer runs, and says plainly when it cannot listen', async () => {
    const page = await openWorkspace(rig, { route: '/ask', init: speechFakes });
    await page.waitForSelector('.ask-root');
    const voice = speech(page);
    await page.click('button[title="Voice mode"]');

    const askAloud = async (words: string): Promise<StreamGate> => {
      const g = gate();
      rig.svc.chat.scripts.push([{ delta: `Answer to ${words}.` }, g, { done: true }]);
      await page.click('.ask-voice-mic');
      await waitForText(page, '.ask-voice-state', 'Listening…');
      await voice.hear([[words, true]]);
      await voice.end();
      await waitForText(page, '.ask-voice-state', 'Thinking…');
      return g;
    };

    // A tap while listening: idle at once and the microphone closed; the
    // recognition is asked to finish, and what it heard is still sent.
    rig.svc.chat.scripts.push([{ delta: 'Answer to early.' }, { done: true }]);
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Listening…');
    await voice.hear([['early', true]]);
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-voice-state', 'Tap to speak');
    expect(await voice.state()).toMatchObject({ recognition: { stops: 1, aborts: 0 }, media: { liveTracks: 0 } });
    await voice.end();
    await waitForText(page, '.ask-voice-state', 'Speaking…');
    expect(await texts(page, '.ask-answer')).toEqual(['Answer to early.']);
    await voice.finishSpeaking();
    await waitForText(page, '.ask-voice-state', 'Tap to speak');

    // While the answer runs the microphone does not listen.
    let g = await askAloud('first');
    const starts = (await voice.state()).recognition.starts;
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-notice-text', 'Wait for the answer to finish, or stop it, then tap to speak.');
    expect((await voice.state()).recognition.starts).toBe(starts);
    expect(await text(page, '.ask-voice-state')).toBe('Thinking…');
    // New chat stops it: idle at once, and what comes back is not read.
    await page.click('button[title="New chat"]');
    await waitForText(page, '.ask-voice-state', 'Tap to speak');
    g.release();

    // Exit while thinking: the answer that comes back is not read either.
    g = await askAloud('second');
    await page.click('.ask-voice-btn:has-text("Exit voice")');
    g.release();
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the second answer');
    expect(await texts(page, '.ask-answer')).toEqual(['Answer to second.']);
    // Only the answer heard before the first tap was read aloud.
    expect((await voice.state()).synthesis.spoken.map((u) => u.text)).toEqual(['Answer to early.']);

    // Without web recognition outside the mobile shell: one plain notice, still idle.
    await voice.removeRecognition();
    await page.click('button[title="Voice mode"]');
    await page.click('.ask-voice-mic');
    await waitForText(page, '.ask-notice-text', "Voice recognition isn't available here — type your question instead.");
    expect(await text(page, '.ask-voice-state')).toBe('Tap to speak');
    expect((await voice.state()).media.requests).toBe(3);
    await page.close();
  });
});
