// Research in the real program: a scripted research turn whose answer cites
// a vault note as "[1]", the citation button opening that note in the viewer,
// then "Summarize into brief" saving the brief in the vault and opening it.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

it('streams a cited research answer, opens its vault source, and summarises it into the saved brief', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/research?new=1');
  await app.find('.rs-launcher');
  app.service.chat.scripts.push([
    { chat_id: 'cht_research' },
    { kind: 'tool_call', tool: 'search_vault', summary: 'Searching the vault' },
    { delta: 'New teams leave the old flow at step 3 [1], per `steps[1]`.' },
    { citations: [{ path: 'notes/research/interview-notes.md', title: 'Customer interviews — round 2' }] },
    { done: true },
  ]);
  await app.fill('.rs-ask-input', 'Where do new teams drop off?');
  await app.press('Enter');
  await app.waitFor('the answer to end', () => document.querySelector('.rs-steps summary')?.textContent === 'Chain of thought · 1 steps', []);
  const cites = await app.evaluate(() => Array.from(document.querySelectorAll('.rs-answer button.rs-cite'), (b) => [b.textContent, b.getAttribute('title')]));
  expect(cites).toEqual([['1', 'Source 1']]);
  expect(await app.text('.rs-answer code')).toBe('steps[1]');
  expect(await app.text('.rs-src .rs-src-title')).toBe('Customer interviews — round 2');

  await app.click('.rs-answer button.rs-cite');
  await app.find('aside.viewer-canvas .viewer-host.is-ready');
  expect(app.service.log.count('GET', '/api/mobile/vault/file')).toBeGreaterThan(0);

  await app.click({ role: 'button', name: 'Summarize into brief' });
  await app.waitFor('the saved brief', () => document.querySelector('.rs-brief-title')?.textContent === 'Findings on where do new teams drop off', []);
  expect(await app.texts('.rs-brief-sources .rs-src-title')).toEqual(['Customer interviews — round 2']);
  const saved = app.service.log.filter('PUT', '/api/mobile/vault/file').map((e: { query: string }) => decodeURIComponent(e.query));
  expect(saved.some((q: string) => /documents\/registry\/briefs\/rb-[a-z0-9-]+\.json/.test(q))).toBe(true);
  const requests = app.service.chat.requests as Array<{ research?: boolean; prompt: string }>;
  expect(requests.map((r) => r.research === true)).toEqual([true, false]);
  expect(requests[1].prompt.startsWith('Consolidate this research session')).toBe(true);
});
