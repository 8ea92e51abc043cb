// The Research surface in the built page against the local service, with
// scripted chat streams the test holds and releases: the address ("new=1",
// "brief"), a session (suggestion, blank Enter, a follow-up while streaming,
// the chat id carried on, "Summarize into brief" mid-stream, a failed save),
// the source panel beside the chat or as a drawer, citation buttons and what
// they open, the library cards, the hand-off to the document builder, and the
// brief's markdown, a late answer for another brief and its export.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { SEEDED_BRIEF_ID, SEEDED_BRIEF_MD, STUDIO_BRIEF_ID } from '../fake-service/research-fixtures.mjs';
import { waitFor, withProbe } from './harness';
import { hash, openWorkspace, text, texts, useRig, waitForText, waitForToast } from './workspace-root-helpers';

const rig = useRig();

const SUGGESTION = 'What is the 2026 latency and competitive landscape for streaming voice AI?';
const FIRST_PART = 'Latency is **340 ms** [1] per `arr[1]`';
const SECOND_PART = ' and the vault [2]; see [the post](https://bench.example/p "see [2]").\n\n```js\nconst x = arr[3];\n```\n\nAlso [3].';
const CITATIONS = [
  { url: 'https://bench.example/voice', title: 'Voice bench', origin: 'web', meta: 'bench.example' },
  { path: 'notes/research/interview-notes.md', title: 'Customer interviews — round 2, with many more words', excerpt: 'step 3' },
  { title: 'Loose note', excerpt: 'told in a call' },
];

function researchStream(gate: unknown, chatId = 'cht_r1') {
  return [
    { chat_id: chatId },
    { kind: 'tool_call', tool: 'web_search', summary: 'Searching the web' },
    { kind: 'thought', text: 'Reading the benchmarks' },
    { delta: FIRST_PART },
    gate,
    { delta: SECOND_PART },
    { citations: CITATIONS },
    { done: true },
  ];
}

const chatRequests = () => rig.svc.chat.requests as Array<{ prompt: string; research?: boolean; chat_id?: string }>;
const researchBodies = () => chatRequests().filter((b) => b.research === true);
const isShown = (page: Page, sel: string) => page.isVisible(sel);
const toastReads = (page: Page, t: string) => waitForToast(page, t);

describe('the address', () => {
  it('shows the launcher once per "new=1", opens a brief by id, and tells an unknown id from one outside the project', async () => {
    const page = await openWorkspace(rig, { route: '/research?new=1' });
    await page.waitForSelector('.rs-launcher');
    expect(await page.inputValue('.rs-ask-input')).toBe('');
    await page.click('.rs-rail-item:has-text("Library")');
    await page.waitForSelector('.rs-library');
    await page.evaluate(() => (location.hash = '#/research?new=1&from=home'));
    await waitFor(async () => (await hash(page)) === '#/research?new=1&from=home');
    expect(await isShown(page, '.rs-library')).toBe(true);
    await page.evaluate(() => (location.hash = '#/research'));
    await page.evaluate(() => (location.hash = '#/research?new=1'));
    await page.waitForSelector('.rs-launcher');

    await page.evaluate((id) => (location.hash = '#/research?brief=' + id), SEEDED_BRIEF_ID);
    await waitForText(page, '.rs-brief-title', 'Onboarding drop-off across the pilot teams');
    await page.evaluate(() => (location.hash = '#/research?brief=rb-nowhere'));
    await page.waitForSelector('.rs-library');
    // The seeded brief belongs to another project than the focused one.
    await withProbe(page, (p) => (p.workScope.projectScope.value = 'prj_site'));
    await page.evaluate((id) => (location.hash = '#/research?brief=' + id), SEEDED_BRIEF_ID);
    await waitForText(page, '.rs-brief-missing h1', 'Brief not found');
    expect(await text(page, '.rs-brief-missing button')).toBe('Back to library');
    await page.click('.rs-brief-missing button');
    expect(await texts(page, '.rs-card-name')).toEqual(['Interview themes by team size']);
    await page.close();
  });
});

describe('a session', () => {
  it('streams a cited answer, ignores a follow-up meanwhile, carries the chat id, and summarises mid-stream into the saved brief', async () => {
    rig.svc.chat.requests.length = 0;
    const page = await openWorkspace(rig, { route: '/research?new=1', clock: false });
    await page.waitForSelector('.rs-launcher');
    await page.press('.rs-ask-input', 'Enter');
    const g1 = rig.svc.chat.gate();
    rig.svc.chat.scripts.push(researchStream(g1));
    await page.click(`.rs-suggestion:has-text("${SUGGESTION}")`);
    await g1.reached;
    await waitForText(page, '.rs-question', SUGGESTION);
    await waitForText(page, '.rs-answer', /Latency is 340 ms/);
    expect(await text(page, '.rs-steps summary')).toBe('Thinking…');
    // While it streams, the open block already carries its button; code stays text.
    expect(await page.$$eval('.rs-answer.is-streaming button.rs-cite', (els) => els.map((e) => e.getAttribute('data-cite')))).toEqual(['1']);
    expect(await text(page, '.rs-answer code')).toBe('arr[1]');
    await page.fill('.rs-composer-input', 'Ignored while streaming');
    await page.press('.rs-composer-input', 'Enter');
    g1.release();
    await waitForText(page, '.rs-steps summary', 'Chain of thought · 2 steps');
    expect(researchBodies()).toHaveLength(1);
    expect(researchBodies()[0].prompt).toContain(SUGGESTION);
    expect(await text(page, '.rs-turn-tools')).toBe('searched 1 source');

    // Citations in the text only; the final DOM is a one-shot render of the whole answer.
    const cites = await page.$$eval('.rs-answer button.rs-cite', (els) => els.map((e) => [e.getAttribute('data-cite'), e.getAttribute('title')]));
    expect(cites).toEqual([['1', 'Source 1'], ['2', 'Source 2'], ['3', 'Source 3']]);
    expect(await page.$$eval('.rs-answer code', (els) => els.map((e) => e.textContent))).toEqual(['arr[1]', 'const x = arr[3];\n']);
    expect(await page.getAttribute('.rs-answer a', 'title')).toBe('see [2]');
    const same = await withProbe(page, (p, whole) => {
      const el = document.createElement('div');
      el.innerHTML = p.citedMarkdown.renderCitedMarkdown(whole);
      return el.innerHTML === document.querySelector('.rs-answer')!.innerHTML;
    }, FIRST_PART + SECOND_PART);
    expect(same).toBe(true);

    // What each citation opens.
    await page.context().route('https://bench.example/**', (r) => r.fulfill({ body: 'bench', contentType: 'text/plain' }));
    const popup = page.waitForEvent('popup');
    await page.click('.rs-answer button.rs-cite[data-cite="1"]');
    const opened = await popup;
    await opened.waitForLoadState();
    expect([opened.url(), await opened.evaluate(() => window.opener)]).toEqual(['https://bench.example/voice', null]);
    await opened.close();
    await page.click('.rs-answer button.rs-cite[data-cite="2"]');
    const req = await withProbe(page, (p) => p.openRequests.openRequest.value);
    expect(req).toMatchObject({ path: 'notes/research/interview-notes.md', search: 'Customer interviews — round 2, with many' });
    // The document beside the surface leaves no room for the rail; closed again.
    await page.click('button[title="Close canvas"]');
    await page.waitForSelector('aside.viewer-canvas', { state: 'detached' });
    await page.click('.rs-answer button.rs-cite[data-cite="3"]');
    await toastReads(page, '[3] Loose note');
    await page.keyboard.press('Escape');

    // A second turn carries the chat id; "Summarize into brief" while it streams.
    const g2 = rig.svc.chat.gate();
    rig.svc.chat.scripts.push([{ delta: 'More [1].' }, g2, { delta: ' Done.' }, { done: true }]);
    await page.fill('.rs-composer-input', 'Go deeper');
    await page.press('.rs-composer-input', 'Enter');
    await g2.reached;
    expect(researchBodies()[1]).toMatchObject({ chat_id: 'cht_r1' });
    await page.click('.rs-summarize');
    await toastReads(page, 'Research brief saved · stored in your vault');
    await page.waitForSelector('.rs-brief-doc');
    expect(await text(page, '.rs-brief-title')).toBe(`Findings on ${SUGGESTION.charAt(0).toLowerCase()}${SUGGESTION.slice(1, -1)}`);
    const bodies = chatRequests();
    expect(bodies).toHaveLength(3);
    expect(bodies[2].prompt.startsWith('Consolidate this research session')).toBe(true);
    g2.release();

    // A failed save.
    rig.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 500, times: 2 });
    await page.click('.rs-rail-item:has-text("Active session")');
    await page.click('.rs-summarize');
    await toastReads(page, 'Couldn’t summarize the brief');
    expect(await isShown(page, '.rs-session')).toBe(true);
    await page.close();
  });

  it('stands the source panel beside the chat at 1278 pixels and makes it a drawer at 1277', async () => {
    const page = await openWorkspace(rig, { route: '/research?new=1' });
    rig.svc.chat.scripts.push(researchStream({ delta: '' }));
    await page.fill('.rs-ask-input', 'Sources?');
    await page.press('.rs-ask-input', 'Enter');
    await page.waitForSelector('.rs-src[data-source="3"]');
    await page.setViewportSize({ width: 1278, height: 900 });
    await page.waitForSelector('.rs-sources:not(.is-drawer)');
    expect(await page.$('.rs-sources-btn')).toBeNull();
    await page.setViewportSize({ width: 1277, height: 900 });
    await waitForText(page, '.rs-sources-btn', '3');
    expect(await page.$('.rs-sources')).toBeNull();
    await page.click('.rs-sources-btn');
    expect(await text(page, '.rs-sources.is-drawer .rs-close')).toBe('Close');
    // Source cards are buttons; the one without a ref is no link.
    expect(await page.$$eval('.rs-src', (els) => els.map((e) => [e.tagName, e.classList.contains('is-link')]))).toEqual([
      ['BUTTON', true], ['BUTTON', true], ['DIV', false],
    ]);
    await page.click('.rs-close');
    await page.waitForSelector('.rs-sources', { state: 'detached' });
    await page.close();
  });
});

describe('the library and a brief', () => {
  it('lists cards, hands a brief to the builder, shows its markdown, drops a late answer for another brief, and exports under the slug', async () => {
    const folder = 'documents/registry/briefs';
    const vault = rig.svc.data.vault.org_northwind;
    const seeded = vault[`${folder}/${SEEDED_BRIEF_ID}.json`];
    const other = { ...JSON.parse(seeded.content.toString('utf8')), id: 'rb-voice', title: 'Streaming voice AI: 2026!', live: false, markdown: undefined, project: undefined };
    const page = await openWorkspace(rig, { route: '/research' });
    const card = (id: string) => `.rs-card[data-brief="${id}"]`;
    // Added after the first listing, so the brief is found by the reload of an unlisted id.
    await page.waitForSelector(card(SEEDED_BRIEF_ID));
    await page.waitForSelector(card(STUDIO_BRIEF_ID));
    vault[`${folder}/rb-voice.json`] = { ...seeded, content: Buffer.from(JSON.stringify(other)) };
    vault[`${folder}/rb-voice.md`] = { ...seeded, content: Buffer.from('# Voice text\n') };
    vault[`${folder}/rb-dots.json`] = { ...seeded, content: Buffer.from(JSON.stringify({ ...other, id: 'rb-dots', title: '?!…' })) };
    vault[`${folder}/rb-dots.md`] = { ...seeded, content: Buffer.from('# Dots text\n') };

    expect(await text(page, `${card(SEEDED_BRIEF_ID)} .rs-card-meta`)).toBe('3 sources · 2d ago · 412 tok');
    expect(await text(page, `${card(SEEDED_BRIEF_ID)} .rs-new`)).toBe('NEW');
    expect(await text(page, `${card(STUDIO_BRIEF_ID)} .rs-card-meta`)).toBe('0 sources · 3d ago');
    expect(await page.$(`${card(STUDIO_BRIEF_ID)} .rs-new`)).toBeNull();
    expect(await page.$$eval(`${card(SEEDED_BRIEF_ID)} .rs-origin-icon`, (els) => els.map((e) => e.getAttribute('title')))).toEqual([
      'Web', 'Document', 'Vault', 'Connector', 'MCP', 'Data Tolvo', 'Data Registry',
    ]);
    await page.click(`${card(SEEDED_BRIEF_ID)} button:has-text("Attach to doc")`);
    await toastReads(page, 'Opening the document builder with this brief');
    expect(await hash(page)).toBe(`#/documents?new=1&stage=2&brief=${SEEDED_BRIEF_ID}`);

    // Brief A's markdown, held back past opening brief B, never shows.
    const held = rig.svc.switches.hold({ method: 'GET', path: '/api/mobile/vault/file', query: { path: `${folder}/${SEEDED_BRIEF_ID}.md` }, times: 1 });
    await page.evaluate((id) => (location.hash = '#/research?brief=' + id), SEEDED_BRIEF_ID);
    await held.arrived(1);
    await page.evaluate(() => (location.hash = '#/research?brief=rb-voice'));
    await waitForText(page, '.rs-brief-title', 'Streaming voice AI: 2026!');
    await page.click('.rs-seg button:has-text("Markdown")');
    await waitForText(page, '.rs-brief-md', '# Voice text');
    held.release(0);
    const mdPath = encodeURIComponent(`${folder}/${SEEDED_BRIEF_ID}.md`);
    await waitFor(() => rig.svc.log.filter('GET', '/api/mobile/vault/file').some((e) => e.query.includes(mdPath) && e.closedAt));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
    expect(await text(page, '.rs-brief-md')).toBe('# Voice text');

    const exported = async () => {
      const download = page.waitForEvent('download');
      await page.click('.rs-brief-head button:has-text("Export")');
      const d = await download;
      return [d.suggestedFilename(), readFileSync((await d.path())!, 'utf8')];
    };
    expect(await exported()).toEqual(['streaming-voice-ai-2026.md', '# Voice text\n']);
    await toastReads(page, 'Exported brief.md · downloaded');
    await page.evaluate(() => (location.hash = '#/research?brief=rb-dots'));
    await waitForText(page, '.rs-brief-name', '?!…');
    // Exported once its stored markdown is read (before that, the export is made from the brief).
    await page.click('.rs-seg button:has-text("Markdown")');
    await waitForText(page, '.rs-brief-md', '# Dots text');
    expect(await exported()).toEqual(['brief.md', '# Dots text\n']);

    // The stored markdown of the seeded brief.
    await page.evaluate((id) => (location.hash = '#/research?brief=' + id), SEEDED_BRIEF_ID);
    await page.click('.rs-seg button:has-text("Markdown")');
    await waitForText(page, '.rs-brief-md', /^---/);
    expect(await page.$eval('.rs-brief-md', (e) => e.textContent)).toBe(SEEDED_BRIEF_MD);
    await page.close();
  });
});
