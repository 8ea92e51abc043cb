// Ask in the real program: an answer that streams in while the service holds
// the rest, with its steps and cited sources; approval cards of announced tools
// and "Deny"; a past conversation reopened from the history drawer; and voice
// mode as far as this web view goes. WebKitGTK offers no web speech
// recognition and the desktop shell no native one, so the microphone button
// says so and stays idle: a spoken question, its spoken answer and the orb's
// analyser are proved in Chromium with fakes (tests/e2e/ask-history-voice).
import { expect, it } from 'vitest';
import { announcedTools, groundedAnswer } from '../fake-service/fixtures/ask-streams.mjs';
import { useLane, type Program } from './lane';

const lane = useLane();

async function openAsk(): Promise<Program> {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/ask');
  await shows(app, '.ask-model-name', 'Pallix Large');
  return app;
}

async function ask(app: Program, prompt: string): Promise<void> {
  await app.fill('.ask-input', prompt);
  await app.press('Enter');
}

/** Waits until the first element of SELECTOR reads TEXT (a pattern tests a part of it). */
function shows(app: Program, selector: string, text: string | RegExp): Promise<unknown> {
  const [source, exact] = typeof text === 'string' ? [text, true] : [text.source, false];
  return app.waitFor(`${selector} to read ${String(text)}`, (sel: string, src: string, whole: boolean) => {
    const t = (document.querySelector(sel)?.textContent ?? '').replace(/\s+/g, ' ').trim();
    return whole ? t === src : new RegExp(src).test(t);
  }, [selector, source, exact]);
}

const answerReady = (app: Program) => app.waitFor('the answer', () => document.querySelector('.ask-live')?.textContent === 'Answer ready.', []);

it('streams an answer while the rest is held, shows its steps, sources and follow-ups, and reopens a past conversation', async () => {
  const app = await openAsk();
  const g = app.service.chat.gate();
  const script = groundedAnswer();
  // Held right after the first words of the answer.
  script.splice(script.findIndex((e) => typeof e === 'object' && 'delta' in e) + 1, 0, g);
  app.service.chat.scripts.push(script);
  await ask(app, 'Launch plan?');
  await g.reached;
  await shows(app, '.ask-answer', /launch the web client first/);
  expect(await app.texts('.ask-grounded')).toEqual([]);
  expect(await app.findAll('button[title="Stop"]')).toHaveLength(1);

  g.release();
  await answerReady(app);
  expect(await app.text('.ask-tools-label')).toBe('2 steps · searched 1× · read 1');
  expect(await app.text('.ask-grounded')).toBe('Grounded in 3 vault sources');
  expect(await app.texts('.ask-cite-n')).toEqual(['1', '2', '3']);
  expect(await app.texts('.ask-cite-title')).toEqual(['kickoff', 'atlas-brief', 'interview-notes']);
  expect(await app.findAll('pre.ask-code > code.hljs')).toHaveLength(1);
  expect(await app.texts('.ask-followup')).toEqual([
    'Go deeper on kickoff', 'Compare the sources you found', 'Explain that more simply', 'What should I do next?',
  ]);
  expect(app.service.chat.requests.map((r: { prompt: string }) => r.prompt)).toEqual(['Launch plan?']);

  // A past conversation reopened from the history drawer, with its model.
  await app.click('button[title="History"]');
  await app.find({ text: 'Atlas launch order', within: '.ask-drawer' });
  await app.click({ text: 'Open risks this week', within: '.ask-drawer' });
  await app.gone('.ask-drawer');
  await shows(app, '.ask-answer', /One contractor holds the launch date/);
  expect((await app.texts('.ask-bubble-user')).length).toBeGreaterThan(0);
  expect(await app.text('.ask-unsourced')).toBe('Unverified — no vault sources cited');
  await shows(app, '.ask-model-name', 'Pallix Fast');
  expect(app.service.log.count('GET', '/api/mobile/chat/cht_sample_risks')).toBe(1);

  // The next prompt continues it.
  app.service.chat.scripts.push([{ delta: 'More.' }, { done: true }]);
  await ask(app, 'Go on');
  await answerReady(app);
  expect(app.service.chat.requests.at(-1)).toMatchObject({ prompt: 'Go on', chat_id: 'cht_sample_risks', llm_id: 'pallix-fast' });
});

it('shows honest approval cards, "Deny" removes one without a request, and voice mode says plainly that it cannot listen here', async () => {
  const app = await openAsk();
  app.service.chat.scripts.push(announcedTools());
  await ask(app, 'Tidy up');
  await answerReady(app);
  const cards = () => app.evaluate(() => Array.from(document.querySelectorAll('.ask-approval'), (e) => [
    e.querySelector('.ask-risk')?.textContent, e.querySelector('.ask-approval-what')?.textContent, e.querySelector('.ask-approval-state')?.textContent ?? null,
  ]));
  expect(await cards()).toEqual([
    ['Destructive', 'Agent wants to delete a vault file', 'The agent has already done this.'],
    ['External action', 'Agent wants to run send_email', 'The agent has already started this.'],
  ]);
  const before = app.service.log.entries.length;
  await app.click((await app.findAll({ role: 'button', name: 'Deny' }))[0]);
  await app.waitFor('one card left', () => document.querySelectorAll('.ask-approval').length === 1, []);
  expect((await cards())[0][1]).toBe('Agent wants to run send_email');
  expect(app.service.log.entries.slice(before).filter((e: { method: string }) => e.method !== 'GET')).toEqual([]);

  // Voice mode, as far as this web view goes.
  const engine = await app.evaluate(() => ({
    recognition: 'SpeechRecognition' in window || 'webkitSpeechRecognition' in window,
    synthesis: 'speechSynthesis' in window,
  }));
  expect(engine.recognition).toBe(false);
  await app.click('button[title="Voice mode"]');
  await app.waitFor('the orb to draw', () => {
    const c = document.querySelector<HTMLCanvasElement>('.ask-voice canvas');
    const d = c?.getContext('2d')?.getImageData(0, 0, c.width, c.height).data;
    return !!d && d.some((v, i) => i % 4 === 3 && v > 0);
  }, []);
  expect(await app.text('.ask-voice-state')).toBe('Tap to speak');
  await app.click('button[title="Microphone"]');
  await shows(app, '.ask-notice-text', "Voice recognition isn't available here — type your question instead.");
  expect(await app.text('.ask-voice-state')).toBe('Tap to speak');
  await app.click({ role: 'button', name: 'Exit voice' });
  await app.find('.ask-input');
  expect(app.service.chat.requests).toHaveLength(1);
});
