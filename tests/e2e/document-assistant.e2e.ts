// The document wizard's "Generate with AI" mode in the built page against the
// local service, with scripted chat streams: the prompt shared by the steps,
// the tool chips and the searching line, the sample built after its wait,
// the record added to the library, a step still answering, the close while
// building, a suggestion, and a save that fails.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { chatBodies as rawBodies, openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();
const SHOTS = process.env.LYRVAN_DOC_SHOTS ?? '';
const shot = async (page: Page, name: string) => {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
};
type VaultFile = { content: Buffer };
const vault = () => rig.svc.data.vault.org_northwind as Record<string, VaultFile>;
const json = (path: string) => JSON.parse(vault()[path].content.toString('utf8'));
const script = (...events: unknown[]) => rig.svc.chat.scripts.push(events as never);
const chatBodies = (svc: typeof rig.svc) => rawBodies(svc).map((b) => JSON.parse(b as string));
const pathOf = (e: { query: string }) => new URLSearchParams(e.query).get('path') ?? '';

const INPUT = '.doc-ai-input';
const stepIs = (page: Page, n: number) => page.waitForSelector(`.doc-wz[data-step="${n}"]`);
const toAi = (page: Page) => page.click('.doc-wz-mode:has-text("Generate with AI")');
const toStep = (page: Page, label: string) => page.click(`.doc-wz-marker[aria-label="${label}"]`);
const toastReads = (page: Page, t: string) => waitForToast(page, t);
const pause = async (page: Page) => page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);

let page: Page;
const errors: string[] = [];
beforeAll(async () => {
  page = await openWorkspace(rig, { route: '/documents' });
  page.on('pageerror', (e) => errors.push(e.message));
  // Network answers (a registry file not there yet) are not the page's errors.
  page.on('console', (m) => m.type() === 'error' && !m.text().startsWith('Failed to load resource') && errors.push(m.text()));
  await page.click('.doc-rail-new');
  await stepIs(page, 0);
});
afterAll(() => page?.close());

describe('the wizard assistant', () => {
  it('shares the prompt between the steps until it is sent', async () => {
    await toAi(page);
    expect(await texts(page, '.doc-ai-suggestion')).toEqual(['Create a SaaS security-review standard', 'Draft an ISO 27001-aligned SOW structure']);
    expect(await page.getAttribute(INPUT, 'placeholder')).toBe('Describe the standard you need…');
    await page.fill(INPUT, 'A security review');
    await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 1);
    await toAi(page);
    expect(await page.getAttribute(INPUT, 'placeholder')).toBe('Describe the template you need…');
    expect(await page.inputValue(INPUT)).toBe('A security review');
    await toStep(page, 'Standards');
    await stepIs(page, 0);
  });

  it('asks, shows the tools and the searching line, builds the sample after its wait and adds it', async () => {
    const gate = rig.svc.chat.gate();
    script(
      { kind: 'tool_call', tool: 'search_vault', summary: 'q' },
      { kind: 'tool_result', tool: 'search_vault', count: 5 },
      { kind: 'tool_call' },
      gate,
      { delta: 'I searched your vault.\n1. Context\n' },
      { delta: '2. Scope\nShall I build it?' },
      { done: true },
    );
    await page.press(INPUT, 'Enter');
    await gate.reached;
    await page.waitForFunction(() => document.querySelectorAll('.doc-ai-tool').length === 3);
    expect(await texts(page, '.doc-ai-tool')).toEqual(['Searched your orvane vault · q', 'Searched your orvane vault · 5 sources', 'Tool']);
    expect(await text(page, '.doc-ai-thinking')).toBe('Searching vault + web…');
    await shot(page, 'assistant-searching');
    expect(await texts(page, '.doc-ai-bubble')).toEqual(['A security review']);
    expect(await page.inputValue(INPUT)).toBe('');
    expect(chatBodies(rig.svc)).toEqual([
      {
        prompt:
          'A security review\n\nSearch my vault and the web to ground the answer. Propose a standard for this. Lead with the tools you used, then give the standard as a concise numbered list. End by asking if I want you to build it.',
      },
    ]);
    gate.release();
    await waitForText(page, '.doc-ai-offer .doc-btn', 'Yes, build the standard');
    expect(await page.$('.doc-ai-thinking')).toBeNull();
    expect(await text(page, '.doc-ai-hint')).toBe('or keep refining above');
    expect(await page.$eval('.doc-ai-text', (e) => e.textContent)).toBe('I searched your vault.\n1. Context\n2. Scope\nShall I build it?');

    await pause(page);
    await page.click('.doc-ai-offer .doc-btn');
    await waitForText(page, '.doc-ai .doc-wz-progress span', 'Building the standard…');
    expect(await page.$('.doc-ai .doc-scan')).not.toBeNull();
    await page.clock.runFor(1399);
    expect(await page.$('.doc-ai-built')).toBeNull();
    await page.clock.runFor(1);
    await waitForText(page, '.doc-ai-built-title', 'Sample standard ready to view');
    await page.clock.resume();
    await shot(page, 'assistant-built');
    expect(await text(page, '.doc-ai-unsaved')).toBe('not yet saved');
    expect(await page.$$eval('.doc-ai-built > div:nth-child(2) > div', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent)))).toEqual([
      ['01', 'I searched your vault.'],
      ['02', 'Context'],
      ['03', 'Scope'],
    ]);

    rig.svc.log.clear();
    await page.click('.doc-ai-built button:has-text("Add to your library")');
    await toastReads(page, 'Added to your library');
    const [put] = rig.svc.log.filter('PUT', '/api/mobile/vault/file').map(pathOf);
    expect(put).toMatch(/^documents\/registry\/standards\/std-[a-z0-9-]+\.json$/);
    const id = json(put).id;
    expect(json(put)).toEqual({
      id,
      name: 'AI · I searched your vault',
      source: 'yours',
      sections: 3,
      usedBy: 0,
      description: 'Authored with Lyrvan from your prompt, grounded in vault + web.',
      outline: ['I searched your vault.', 'Context', 'Scope'],
    });
    expect(await page.getAttribute('.doc-wz-body', 'data-mode')).toBe('library');
    expect(await text(page, '.doc-wz-card >> nth=0')).toContain('AI · I searched your vault');
    expect(await texts(page, '.doc-wz-card.is-on .doc-wz-name')).toEqual(['AI · I searched your vault']);
    await toAi(page);
    expect(await texts(page, '.doc-ai-bubble')).toEqual(['A security review']);
    expect(await text(page, '.doc-ai-built-title')).toBe('Sample standard ready to view');
  });

  it('does nothing for a step still answering, and answers another step in its own thread', async () => {
    const gate = rig.svc.chat.gate();
    script({ delta: 'Refined ' }, gate, { delta: 'standard. Build it?' }, { done: true });
    script({ delta: 'A dark deck.' }, { done: true });
    rig.svc.log.clear();
    await page.fill(INPUT, 'Shorter');
    await page.press(INPUT, 'Enter');
    await gate.reached;
    await page.fill(INPUT, 'Second question');
    await page.press(INPUT, 'Enter');
    await page.click('.doc-ai-send', { force: true });
    expect(await page.inputValue(INPUT)).toBe('Second question');
    await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 1);
    await page.press(INPUT, 'Enter');
    await waitForText(page, '.doc-ai-offer .doc-btn', 'Yes, build the template');
    expect(await texts(page, '.doc-ai-text')).toEqual(['A dark deck.\n\nWould you like me to go ahead and build the template?']);
    gate.release();
    await toStep(page, 'Standards');
    await waitForText(page, '.doc-ai-offer .doc-btn', 'Yes, build the standard');
    expect(await page.$$eval('.doc-ai-text', (els) => els.map((e) => e.textContent))).toEqual([
      'I searched your vault.\n1. Context\n2. Scope\nShall I build it?',
      'Refined standard. Build it?',
    ]);
    expect(rig.svc.log.count('POST', '/api/desktop/chat')).toBe(2);
  });

  it('drops the build when the wizard closes, and asks a suggestion as if typed', async () => {
    await pause(page);
    await page.click('.doc-ai-offer .doc-btn');
    await waitForText(page, '.doc-ai .doc-wz-progress span', 'Building the standard…');
    await page.click('.doc-wz-back');
    await page.waitForSelector('.doc-wz', { state: 'detached' });
    await page.clock.runFor(1400);
    await page.clock.resume();
    expect(errors).toEqual([]);

    await page.click('.doc-rail-new');
    await stepIs(page, 0);
    await page.click('.doc-wz-foot .is-primary');
    await page.click('.doc-wz-foot .is-primary');
    await stepIs(page, 2);
    await toAi(page);
    await page.click('.doc-ai-deep');
    expect(await page.getAttribute('.doc-ai-deep', 'aria-pressed')).toBe('true');
    const gate = rig.svc.chat.gate();
    script(gate, { delta: 'Three findings.' }, { done: true });
    rig.svc.log.clear();
    await page.click('.doc-ai-suggestion:has-text("Research the 2026 voice-AI landscape")');
    await gate.reached;
    await waitForText(page, '.doc-ai-thinking', 'Deep research — vault + web…');
    expect(chatBodies(rig.svc).map((b) => (b as { prompt: string }).prompt.split('\n\n')[0])).toEqual(['Research the 2026 voice-AI landscape']);
    expect(await page.$('.doc-ai-suggestion')).toBeNull();
    gate.release();
    await waitForText(page, '.doc-ai-offer .doc-btn', 'Yes, build the research brief');
  });

  it('tells of a proposal the library could not save', async () => {
    await pause(page);
    await page.click('.doc-ai-offer .doc-btn');
    await page.clock.runFor(1400);
    await page.clock.resume();
    await waitForText(page, '.doc-ai-built-title', 'Sample research brief ready to view');
    expect(await page.$$eval('.doc-ai-findings li', (els) => els.map((e) => e.textContent))).toEqual(['[1]Three findings.']);
    await shot(page, 'assistant-brief');
    rig.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 500, times: 1 });
    await page.click('.doc-ai-built button:has-text("Add to your library")');
    await toastReads(page, "Couldn't save to your library");
    expect(await page.textContent('.plx-toast')).not.toContain('Added to your library');
    expect(await texts(page, '.doc-wz-card.is-on .doc-wz-name')).toEqual(['AI · Live research brief']);
  });
});
