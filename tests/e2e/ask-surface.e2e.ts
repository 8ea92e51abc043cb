// The Ask surface in the built page against the local service: grounded
// answers with their steps, sources and follow-ups; announced tool calls and
// their approval cards; Stop, New chat and leaving Ask on held streams; failed
// and cut answers with Retry; chat actions; pane widths, the selection bar,
// copy, print, and a service without a model list.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  BRIEF_EXCERPT,
  KICKOFF_EXCERPT,
  announcedTools,
  closeWithoutDone,
  cutStream,
  groundedAnswer,
  heldAnswer,
  noiseThenAction,
  sendEmailAgain,
  upstreamDown,
  type StreamGate,
} from '../fake-service/fixtures/ask-streams.mjs';
import { waitFor, withProbe } from './harness';
import { chatBodies, hash, measure, openWorkspace, text, texts, useRig, waitForText, type TabOptions, waitForToast } from './workspace-root-helpers';

const rig = useRig();

/** Every kind of top-level block, a code fence without a language, and a link defined after its use. */
const STREAMED_MARKDOWN = [
  'The kickoff decided [two things][d].\n\n',
  '- web first\n- desktop two weeks later\n\n',
  '```\nconst order = ["web", "desktop"];\n```\n\n',
  '| Step | Owner |\n|---|---|\n| Checklist | Mira |\n\n',
  'Heading\n===\n\n',
  '> quoted\nlazy line\n\n',
  '~~~~python\nprint("``` not a close")\n~~~~\n\n',
  '[d]: https://example.com/decisions\n',
].join('');

async function openAsk(opts: TabOptions = {}): Promise<Page> {
  const page = await openWorkspace(rig, { route: '/ask', ...opts });
  await page.waitForSelector('.ask-root');
  return page;
}

async function openAskWithModels(opts: TabOptions = {}): Promise<Page> {
  const page = await openAsk(opts);
  await waitForText(page, '.ask-model-name', 'Pallix Large');
  return page;
}

async function ask(page: Page, prompt: string): Promise<void> {
  await page.fill('.ask-input', prompt);
  await page.press('.ask-input', 'Enter');
}

const live = (page: Page) => text(page, '.ask-live');
/** The last assistant turn (the thread's last children are the Retry bar and the end marker). */
const lastTurn = '.ask-turn-assistant:nth-last-child(1 of .ask-turn-assistant)';
const chatLog = () => rig.svc.log.filter('POST', '/api/desktop/chat');
const gate = (): StreamGate => rig.svc.chat.gate();

/** Sends a held answer and waits until its first words are on screen. */
async function askHeld(page: Page, prompt: string, before = 'Working on it'): Promise<StreamGate> {
  const g = gate();
  rig.svc.chat.scripts.push(heldAnswer(g, { before }));
  await ask(page, prompt);
  await g.reached;
  await waitForText(page, `${lastTurn} .ask-answer`, before);
  return g;
}

async function closedEarly(nth: number): Promise<void> {
  await waitFor(() => chatLog()[nth]?.closedAt !== undefined, 10_000, `chat request #${nth} to close`);
  expect(chatLog()[nth].closedEarly).toBe(true);
}

describe('answers', () => {
  it('shows a grounded answer: steps, badge, sources on the trail, the first one opened, follow-ups', async () => {
    rig.svc.chat.scripts.push(groundedAnswer());
    const page = await openAskWithModels();
    expect(await text(page, '.ask-empty-title')).toBe('Ask your Lyrvan');
    await ask(page, 'What did we decide about the launch?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');

    expect(await page.$$('.ask-approval')).toHaveLength(0);
    expect(await text(page, '.ask-tools-label')).toBe('2 steps · searched 1× · read 1');
    expect(await text(page, '.ask-grounded')).toBe('Grounded in 3 vault sources');
    expect(await texts(page, '.ask-cite-n')).toEqual(['1', '2', '3']);
    expect(await texts(page, '.ask-cite-title')).toEqual(['kickoff', 'atlas-brief', 'interview-notes']);
    expect(await page.$$('pre.ask-code > code.hljs')).toHaveLength(1);
    expect(await texts(page, '.ask-followup')).toEqual([
      'Go deeper on kickoff', 'Compare the sources you found', 'Explain that more simply', 'What should I do next?',
    ]);
    expect(await page.$$('.ask-unsourced')).toHaveLength(0);
    expect(await text(page, '.ask-model-tag')).toBe('pallix');
    expect(await text(page, '.ask-canvas-title')).toBe('Document');

    const opened = await withProbe(page, (p) => p.openRequests.openRequest.value);
    expect(opened).toMatchObject({ path: 'notes/atlas/kickoff.md', search: KICKOFF_EXCERPT });
    expect(opened).not.toHaveProperty('page');
    const trail = await withProbe(page, (p) => p.contextTrail.contextTrail.value.map((e: { path: string; via: string; label: string }) => [e.path, e.via, e.label]));
    expect(trail).toEqual(expect.arrayContaining([
      ['notes/atlas/kickoff.md', 'Lyrvan', 'kickoff'],
      ['files/atlas-brief.pdf', 'Lyrvan', 'atlas-brief'],
      ['notes/research/interview-notes.md', 'Lyrvan', 'interview-notes'],
    ]));
    expect(JSON.parse(chatBodies(rig.svc)[0])).toEqual({ prompt: 'What did we decide about the launch?', llm_id: 'pallix-large' });

    // The steps' details, the chip preview and a source row of the context pane.
    await page.click('.ask-tools-head');
    expect(await page.$eval('.ask-tools-head', (e) => e.getAttribute('aria-expanded'))).toBe('true');
    expect(await texts(page, '.ask-step')).toEqual([
      '✓Searching the vault for the launch order · 3 resultsquery: launch order',
      '✓read_vault_file · 1 resultpath: notes/atlas/kickoff.md',
    ]);
    expect(await texts(page, '.ask-cite-wrap:nth-child(2) .ask-cite-preview > *')).toEqual([
      'atlas-brief', 'files/atlas-brief.pdf · p.1', BRIEF_EXCERPT, 'Open passage →',
    ]);
    await page.click('button[title="Show context"]');
    expect(await texts(page, '.ask-fact dd')).toEqual(['Pallix Large', 'Enabled', 'All projects']);
    expect(await text(page, '.ask-sec-count')).toBe('3');
    await page.click('.ask-source:has-text("atlas-brief")');
    expect(await withProbe(page, (p) => p.openRequests.openRequest.value)).toMatchObject({ path: 'files/atlas-brief.pdf', page: 1, search: BRIEF_EXCERPT });

    // A follow-up continues the conversation under the announced id; the model is remembered for it.
    await page.click('.ask-followup:has-text("Explain that more simply")');
    await waitFor(async () => (await page.$$('.ask-turn-assistant')).length === 2 && (await live(page)) === 'Answer ready.', 10_000, 'the follow-up');
    expect(JSON.parse(chatBodies(rig.svc)[1])).toEqual({ prompt: 'Explain that more simply', chat_id: 'cht_grounded', llm_id: 'pallix-large' });
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('lyrvan.desk.ask.convModel')))!)).toEqual({ cht_grounded: 'pallix-large' });
    await page.close();
  });

  it('draws a streamed answer cut anywhere as the whole text so far, and ends on one render of it', async () => {
    const page = await openAsk();
    const mismatches = await withProbe(page, (p, answer: string) => {
      const flat = (s: string | null) => (s ?? '').replace(/\s+/g, ' ').trim();
      const html = document.createElement('div');
      const out: string[] = [];
      const definedAt = answer.indexOf('\n[d]:') + 1;
      for (const size of [1, 3, 17, 60]) {
        const el = document.createElement('div');
        const r = new p.streamedMarkdown.StreamedMarkdown(el, { chunkClass: 'ask-chunk' });
        for (let at = size; at < answer.length + size; at += size) {
          const text = answer.slice(0, at);
          r.update(text);
          html.innerHTML = p.markdown.renderMarkdown(text);
          // A link defined further down changes an earlier block only in the final render.
          if (at <= definedAt && flat(el.textContent) !== flat(html.textContent)) out.push(`${size}@${at}: ${flat(el.textContent)} | ${flat(html.textContent)}`);
        }
        r.finish(answer);
        if (el.innerHTML !== p.markdown.renderMarkdown(answer)) out.push(`${size}: final differs`);
      }
      return out;
    }, STREAMED_MARKDOWN);
    expect(mismatches).toEqual([]);
    await page.close();
  });

  it('announces tool calls that are not approved in advance, honestly, and keeps the cards across a reload', async () => {
    rig.svc.chat.scripts.push(announcedTools());
    const page = await openAskWithModels();
    await ask(page, 'Tidy up and tell Jon');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    await waitForToast(page, 'Opening ask');
    expect(await hash(page)).toBe('#/ask');

    const cards = () => page.$$eval('.ask-approval', (els) => els.map((e) => [
      e.querySelector('.ask-risk')!.textContent, e.querySelector('.ask-approval-what')!.textContent, e.querySelector('.ask-approval-state')?.textContent ?? null,
    ]));
    expect(await cards()).toEqual([
      ['Destructive', 'Agent wants to delete a vault file', 'The agent has already done this.'],
      ['External action', 'Agent wants to run send_email', 'The agent has already started this.'],
    ]);
    expect(await page.$('.ask-left')).not.toBeNull();
    expect(await text(page, '.ask-tools-label')).toBe('Working…');
    await page.click('.ask-tools-head');
    expect(await texts(page, '.ask-step')).toEqual(['✓Delete notes/old-draft.md' + 'path: notes/old-draft.md', '◌send_emailto: jon@northwind.example']);

    await page.reload();
    await page.waitForSelector('.ask-root');
    await page.click('button[title="Show context"]');
    expect((await cards()).map((c) => c.slice(0, 2))).toEqual([
      ['Destructive', 'Agent wants to delete a vault file'],
      ['External action', 'Agent wants to run send_email'],
    ]);

    const before = rig.svc.log.entries.length;
    await page.locator('.ask-approval').first().locator('.ask-deny').click();
    expect((await cards()).map((c) => c[1])).toEqual(['Agent wants to run send_email']);
    expect(rig.svc.log.entries.slice(before).filter((e) => e.method !== 'GET')).toEqual([]);

    await page.check('.ask-approval .ask-allow input');
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.desk.ask.allow'))).toBe('["send_email"]');
    rig.svc.chat.scripts.push(sendEmailAgain());
    await ask(page, 'Send the follow-up');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    expect((await cards()).map((c) => c[1])).toEqual(['Agent wants to run send_email']);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('lyrvan.desk.ask.pending')))!)).toHaveLength(1);
    await page.click('.ask-approval .ask-approve');
    expect(await page.$$('.ask-approval')).toHaveLength(0);
    await page.close();
  });

  it('keeps what arrived when an answer fails, and Retry fills the same turn with its first model label', async () => {
    rig.svc.chat.scripts.push(upstreamDown);
    const page = await openAskWithModels();
    await ask(page, 'What is the launch order?');
    await waitForText(page, '.ask-retry span', 'The reply was interrupted.');
    expect(await live(page)).toBe('The reply was interrupted. You can retry.');
    expect(await page.$$(`${lastTurn} .ask-followup`)).toHaveLength(0);

    await page.click('.ask-model-btn');
    await page.click('.ask-model-row:has-text("Gemini 2 Flash")');
    rig.svc.chat.scripts.push(groundedAnswer());
    await page.click('.ask-retry-btn');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the retried answer');
    expect(await page.$$('.ask-bubble-user')).toHaveLength(1);
    expect(await page.$$('.ask-turn-assistant')).toHaveLength(1);
    expect(await page.$('.ask-retry')).toBeNull();
    expect(await text(page, '.ask-model-tag')).toBe('pallix');
    expect(JSON.parse(chatBodies(rig.svc)[1])).toMatchObject({ prompt: 'What is the launch order?', llm_id: 'gemini-2-flash' });

    // A stream the service cuts keeps its partial text; one that closes without the end mark ends normally.
    // (The cut waits until the page has read the text: a stream that errors drops what it has not handed out.)
    const beforeCut = gate();
    rig.svc.chat.scripts.push(cutStream({ gate: beforeCut }));
    await ask(page, 'And the pricing?');
    await waitForText(page, `${lastTurn} .ask-answer`, 'The first half of the answer');
    beforeCut.release();
    await waitForText(page, '.ask-retry span', 'The reply was interrupted.');
    expect(await text(page, `${lastTurn} .ask-answer`)).toBe('The first half of the answer');
    expect(await page.$$(`${lastTurn} .ask-followup`)).toHaveLength(0);
    rig.svc.chat.scripts.push(closeWithoutDone());
    await ask(page, 'Are we on track?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer without its end mark');
    expect(await page.$('.ask-retry')).toBeNull();
    expect(await texts(page, `${lastTurn} .ask-followup`)).toEqual(['Explain that more simply', 'What should I do next?']);
    expect(await text(page, `${lastTurn} .ask-unsourced`)).toBe('Unverified — chat-only model, not grounded in your vault');
    await page.close();
  });
});

describe('stopping', () => {
  it('Stop closes the held stream at once, offers no Retry, and eight stops later a prompt is still answered', async () => {
    const page = await openAskWithModels();
    const g = await askHeld(page, 'Long question');
    expect(await page.$('.ask-send')).toBeNull();
    await page.click('.ask-stop');
    await closedEarly(0);
    g.release();
    await page.waitForSelector('.ask-send');
    expect(await page.$('.ask-retry')).toBeNull();
    expect(await live(page)).toBe('');
    expect(await text(page, `${lastTurn} .ask-answer`)).toBe('Working on it');
    expect(await page.$$(`${lastTurn} .ask-followup`)).toHaveLength(2);

    for (let i = 1; i <= 8; i++) {
      await askHeld(page, `Question ${i}`, `Partial ${i}`);
      await page.click('.ask-stop');
      await closedEarly(i);
    }
    await ask(page, 'What did the kickoff decide?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer after eight stops');
    expect(await text(page, `${lastTurn} .ask-answer`)).toContain('Atlas launch — kickoff');
    await page.close();
  });

  it('New chat mid-stream shows nothing of it; Enter while an answer runs, or while composing, neither sends nor clears', async () => {
    const page = await openAskWithModels();
    // Enter that ends an input method's composition is not a send.
    await page.fill('.ask-input', 'かな');
    await page.$eval('.ask-input', (el) => el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true })));
    expect(await page.inputValue('.ask-input')).toBe('かな');
    expect(chatLog()).toHaveLength(0);
    const g = await askHeld(page, 'First');
    await page.fill('.ask-input', 'Second');
    await page.press('.ask-input', 'Enter');
    expect(await page.inputValue('.ask-input')).toBe('Second');
    expect(chatLog()).toHaveLength(1);

    await page.click('button[title="New chat"]');
    await closedEarly(0);
    g.release();
    expect(await page.$$('.ask-turn')).toHaveLength(0);
    expect(await text(page, '.ask-empty-title')).toBe('Ask your Lyrvan');
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('ask-input');
    // The next prompt starts a conversation of its own.
    await page.press('.ask-input', 'Enter');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the new conversation');
    expect(JSON.parse(chatBodies(rig.svc)[1])).toEqual({ prompt: 'Second', llm_id: 'pallix-large' });
    expect(await texts(page, '.ask-bubble-user')).toEqual(['Second']);
    await page.close();
  });

  it('leaving Ask aborts the answer, keeps a question typed and not sent, and logs no page error', async () => {
    const page = await openAskWithModels();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const g = await askHeld(page, 'Held');
    await page.evaluate(() => (location.hash = '#/home'));
    await closedEarly(0);
    g.release();
    await page.waitForSelector('.plx-surface-area[data-nav-key="home"]');
    await page.evaluate(() => (location.hash = '#/ask'));
    await page.waitForSelector('.ask-empty');
    expect(await page.$$('.ask-turn')).toHaveLength(0);
    await page.fill('.ask-input', 'A question for later');
    await page.evaluate(() => (location.hash = '#/home'));
    await page.waitForSelector('.plx-surface-area[data-nav-key="home"]');
    await page.evaluate(() => (location.hash = '#/ask'));
    await page.waitForSelector('.ask-empty');
    expect(await page.inputValue('.ask-input')).toBe('A question for later');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('chat actions', () => {
  it.each([
    [{ surface: 'memory' }, '#/sessions', 'Opening memory'],
    [{ surface: 'zzz' }, '#/home', 'Opening zzz'],
    [{ surface: 'documents', intent: 'new' }, '#/documents?new=1', 'Opening documents'],
    [{ surface: 'documents', title: 'Launch brief' }, '#/documents?new=1', 'Opening documents'],
  ])('an "open_ids" action %j goes to %s', async (action, route, toast) => {
    rig.svc.chat.scripts.push(noiseThenAction(action));
    const page = await openAskWithModels();
    await ask(page, 'Open it');
    await waitFor(async () => (await hash(page)) === route, 10_000, route);
    await waitForToast(page, toast);
    await page.close();
  });
});

describe('panes, selection, copy and print', () => {
  it('takes a stored width that is a number as it stands, else 268, and dragging stops at 200', async () => {
    let page = await openAskWithModels({ storage: { 'lyrvan.desk.ask.leftW': 'abc' } });
    await page.click('button[title="Show context"]');
    expect((await measure(page, '.ask-left')).width).toBe(268);
    await page.close();
    page = await openAskWithModels({ storage: { 'lyrvan.desk.ask.leftW': '1000' } });
    // A window wide enough for the conversation's 420 px beside it.
    await page.setViewportSize({ width: 1920, height: 900 });
    await page.click('button[title="Show context"]');
    await waitFor(async () => (await measure(page, '.ask-left')).width === 1000, 5_000, 'the pane at 1000 px');
    const r = await measure(page, '.ask-resizer');
    await page.mouse.move(r.left + 2, r.top + 100);
    await page.mouse.down();
    await page.mouse.move(10, r.top + 100, { steps: 4 });
    await page.mouse.up();
    expect(await page.evaluate(() => localStorage.getItem('lyrvan.desk.ask.leftW'))).toBe('200');
    expect((await measure(page, '.ask-left')).width).toBe(200);
    await page.close();
  });

  it('shows the selection bar for three characters or more, copies for 1,400 ms and clips excerpts at 220', async () => {
    const long = (n: number) => 'x'.repeat(n);
    rig.svc.chat.scripts.push([
      { delta: 'Paragraph one of the plan.\n\nParagraph two.' },
      { citations: [{ path: 'notes/a.md', excerpt: long(220) }, { path: 'notes/b.md', excerpt: long(221) }] },
      { done: true },
    ]);
    const page = await openAskWithModels();
    await ask(page, 'Plan?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    expect(await texts(page, '.ask-cite-preview-excerpt')).toEqual([long(220), long(219) + '…']);

    /** Selects the first `n` characters of the answer as a mouse would; answers the gap between bar and selection. */
    const select = (chars: number) => page.evaluate((n) => {
      const node = document.querySelector('.ask-answer p')!.firstChild!;
      const range = document.createRange();
      range.setStart(node, 0);
      range.setEnd(node, n);
      const sel = window.getSelection()!;
      sel.removeAllRanges();
      sel.addRange(range);
      document.querySelector('.ask-transcript')!.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
      return new Promise<number | null>((resolve) => requestAnimationFrame(() => {
        const bar = document.querySelector('.ask-sel-bar');
        if (!bar) return resolve(null);
        const b = bar.getBoundingClientRect();
        const r = range.getBoundingClientRect();
        resolve(Math.round((r.top - b.bottom) * 10) / 10 + Math.abs(Math.round(b.left + b.width / 2 - (r.left + r.width / 2))));
      }));
    }, chars);
    expect(await select(2)).toBeNull();
    expect(await select(9)).toBe(8);
    await page.click('.ask-sel-bar button:has-text("Add to follow-up")');
    expect(await page.inputValue('.ask-input')).toBe('> Paragraph\n\n');
    expect(await page.$('.ask-sel-bar')).toBeNull();
    await select(9);
    await page.click('.ask-sel-bar button:has-text("Check sources")');
    expect(await page.$('.ask-left')).not.toBeNull();

    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t: string) => void ((window as unknown as { __copied: string }).__copied = t) } });
    });
    // A second from the page's own (fake) time: the runner's clock is months
    // ahead of it, and every timer of those months would run.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click('.ask-foot-btn:has-text("Copy")');
    await waitForText(page, '.ask-foot-btn >> nth=0', 'Copied');
    expect(await page.evaluate(() => (window as unknown as { __copied: string }).__copied)).toBe('Paragraph one of the plan.\n\nParagraph two.');
    await page.clock.runFor(1399);
    expect(await text(page, '.ask-foot-btn')).toBe('Copied');
    await page.clock.runFor(1);
    await waitForText(page, '.ask-foot-btn', 'Copy');
    await page.clock.resume();
    await page.close();
  });

  it('prints the answer alone, over as many pages as it needs', async () => {
    rig.svc.chat.scripts.push([
      { delta: Array.from({ length: 80 }, (_, i) => `Paragraph ${i + 1} of the plan, with enough words to fill a line.`).join('\n\n') },
      { done: true },
    ]);
    const page = await openAskWithModels();
    await ask(page, 'Plan?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    await page.evaluate(() => (window.print = () => void ((window as unknown as { __printed: boolean }).__printed = document.body.classList.contains('w3-printing'))));
    await page.click('.ask-foot-btn:has-text("Print / PDF")');
    expect(await page.evaluate(() => (window as unknown as { __printed: boolean }).__printed)).toBe(true);
    expect(await page.$eval('.ask-turn-assistant', (e) => e.classList.contains('w3-print-target'))).toBe(true);
    const pdf = (await page.pdf({ format: 'A4' })).toString('latin1');
    expect((pdf.match(/\/Type\s*\/Page\b/g) ?? []).length).toBeGreaterThan(1);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    expect(await page.$$('.w3-print-target')).toHaveLength(0);
    expect(await page.evaluate(() => document.body.classList.contains('w3-printing'))).toBe(false);
    await page.close();
  });

  it('without a model list sends no model and calls the answer chat-only', async () => {
    rig.svc.switches.respond({ path: '/api/mobile/llm-registry', status: 500, body: 'down' });
    const page = await openAsk();
    await page.waitForSelector('.ask-model-btn[disabled]');
    expect(await text(page, '.ask-model-name')).toBe('Select a model');
    expect(await page.getAttribute('.ask-input', 'placeholder')).toBe('Chat with the model…');
    rig.svc.chat.scripts.push([{ delta: 'Hello.' }, { done: true }]);
    await ask(page, 'Hi');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    expect(JSON.parse(chatBodies(rig.svc)[0])).toEqual({ prompt: 'Hi' });
    expect(await text(page, '.ask-unsourced')).toBe('Unverified — chat-only model, not grounded in your vault');
    expect(await page.$('.ask-model-tag')).toBeNull();
    await page.close();
  });

  it('names a chat-only model in a hint, sends the surface scope, and the project select keeps it', async () => {
    const page = await openAsk({ storage: { 'lyrvan.ask.llm': 'gemini-2-flash' } });
    await waitForText(page, '.ask-model-name', 'Gemini 2 Flash');
    expect(await text(page, '.ask-hint')).toBe('Gemini answers from its own knowledge — vault tools are off for this model.');
    expect(await texts(page, '.ask-model-btn .ask-chip')).toEqual(['Tools ✕', 'Vision ✓', '1M']);
    await page.selectOption('.ask-project', 'prj_atlas');
    rig.svc.chat.scripts.push([{ delta: 'Fine.' }, { done: true }]);
    await ask(page, 'Status?');
    await waitFor(async () => (await live(page)) === 'Answer ready.', 10_000, 'the answer');
    expect(JSON.parse(chatBodies(rig.svc)[0])).toEqual({ prompt: 'Status?', llm_id: 'gemini-2-flash', project_id: 'prj_atlas', project: 'prj_atlas' });
    await page.click('.ask-model-btn');
    expect(await page.$eval('.ask-model-row.is-active', (e) => [e.getAttribute('aria-selected'), e.querySelector('.ask-model-row-name')!.textContent])).toEqual(['true', 'Gemini 2 Flash']);
    expect(await texts(page, '.ask-model-row-provider')).toEqual(['pallix', 'pallix', 'Model', 'On-device', 'Gemini', 'Northwind Labs']);
    await page.mouse.click(600, 600);
    await page.waitForSelector('.ask-model-menu', { state: 'detached' });
    await page.close();
  });
});
