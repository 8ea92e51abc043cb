// @vitest-environment jsdom
// Research turns over the local service's chat stream: scripted streams show
// what is sent, how the events reach the handlers and how sources are numbered.
import { describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import type { BriefSource } from './briefs';

vi.setConfig({ testTimeout: 30_000 });

const local = useLocalService();
const page = () =>
  local.page(async () => ({
    ...(await import('./research-turn')),
    ...(await import('./briefs')),
    ...(await import('../foundation/work-scope')),
    ...(await import('../foundation/assistant-prefs')),
  }));

function recorder() {
  const calls: unknown[][] = [];
  const rec = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  return {
    calls,
    handlers: { onChatId: rec('chatId'), onThought: rec('thought'), onTool: rec('tool'), onSources: rec('sources'), onDelta: rec('delta') },
  };
}

const ids = (list: BriefSource[]) => list.map((s) => [s.n, s.origin, s.title, s.meta, s.ref]);

describe('runResearchTurn', () => {
  it('numbers sources over two turns of one chat and hands every event on', async () => {
    const p = await page();
    const excerpt = 'An excerpt that runs on for quite a while, longer than sixty units of text in all.';
    local.svc.chat.scripts.push([
      { chat_id: 'cht_r1' },
      { kind: 'thought', text: 'Reading the vault' },
      { kind: 'tool_call', tool: 'web_search', summary: '' },
      { kind: 'tool_call', tool: 'search_vault', summary: 'Searching the vault' },
      { delta: 'Onboarding ' },
      { delta: 'drops at step 3 [1].' },
      { citations: [{ path: 'notes/atlas/kickoff.md', title: 'Kickoff' }, { url: 'https://papers.example/latency.pdf' }, { excerpt }] },
      { citations: [] },
      { done: true },
    ]);
    const one = recorder();
    const first = await p.runResearchTurn('Where do teams drop off?', p.defaultSourceScope(), false, [], null, [], one.handlers);

    const r1 = local.svc.chat.requests[0];
    expect(r1.prompt.startsWith('Where do teams drop off?\n\nSOURCE SCOPE — ')).toBe(true);
    expect(r1).toMatchObject({ research: true });
    expect(Object.keys(r1).sort()).toEqual(['prompt', 'research']);
    const s1: Array<[number, string, string, string, string]> = [
      [1, 'vault', 'Kickoff', 'notes/atlas/kickoff.md', 'notes/atlas/kickoff.md'],
      [2, 'web', 'latency', 'https://papers.example/latency.pdf', 'https://papers.example/latency.pdf'],
      [3, 'vault', 'Source', excerpt.slice(0, 60), ''],
    ];
    expect(ids(first.sources)).toEqual(s1);
    expect(first.answerText).toBe('Onboarding drops at step 3 [1].');
    expect(first.segments).toEqual(['Onboarding drops at step 3 ', { cite: 1 }, '.']);
    expect(first.followups).toHaveLength(3);
    expect(one.calls.map((c) => c[0])).toEqual(['chatId', 'thought', 'tool', 'tool', 'delta', 'delta', 'sources', 'sources']);
    expect(one.calls.filter((c) => c[0] === 'tool')).toEqual([['tool', 'web', 'Web search'], ['tool', 'vault', 'Searching the vault']]);
    // onSources follows every citations event, the empty one too, with a copy of the whole list.
    const lists = one.calls.filter((c) => c[0] === 'sources').map((c) => c[1] as BriefSource[]);
    expect(lists.map((l) => l.length)).toEqual([3, 3]);
    expect(lists[0]).not.toBe(lists[1]);

    local.svc.chat.scripts.push([
      { citations: [
        { path: 'notes/atlas/kickoff.md', title: 'Same file again' },
        { path: 'notes/X.PDF?x' },
        { path: 'mcp://slack/channel', title: 'Launch channel' },
        { source: 'notes/only-alternative-name.md', file: 'x.md', doc: 'y.md' },
        { path: 'notes/research/interview-notes.md' },
      ] },
      { done: true },
    ]);
    const thread = [
      { role: 'user' as const, text: 'Where do teams drop off?' },
      { role: 'assistant' as const, text: first.answerText, segments: first.segments, tools: [], steps: [] },
    ];
    const second = await p.runResearchTurn('And why?', p.defaultSourceScope(), true, first.sources, 'cht_r1', thread);
    const r2 = local.svc.chat.requests[1];
    expect(r2.chat_id).toBe('cht_r1');
    expect(r2.prompt).toContain('\nMe: Where do teams drop off?\nYou: Onboarding drops at step 3 [1].\n');
    expect(r2.prompt).toContain('[2] Web — latency (https://papers.example/latency.pdf)\n[3] Vault — Source\n\nMY NEW REQUEST:\nAnd why?\n\n');
    expect(r2.prompt).toContain(' DO DEEP RESEARCH: search broadly across many sources before answering.\n\nKeep researching — ');
    expect(ids(second.sources)).toEqual([
      ...s1,
      [4, 'docs', 'X.PDF?x', 'notes/X.PDF?x', 'notes/X.PDF?x'],
      [5, 'mcp', 'Launch channel', 'mcp://slack/channel', 'mcp://slack/channel'],
      [6, 'vault', 'interview notes', 'notes/research/interview-notes.md', 'notes/research/interview-notes.md'],
    ]);
    // An empty answer gets no follow-ups; its segments still cite every source.
    expect(second.answerText).toBe('');
    expect(second.followups).toEqual([]);
    expect(second.segments).toEqual([' ', ...[1, 2, 3, 4, 5, 6].map((cite) => ({ cite }))]);
  });

  it('sends the person filter and the selected model when set', async () => {
    const p = await page();
    p.personScope.value = 'usr_mira';
    p.selectLlm('pallix-fast');
    local.svc.chat.scripts.push([{ delta: 'ok' }, { done: true }]);
    await p.runResearchTurn('Q', p.defaultSourceScope(), false, [], '', []);
    expect(local.svc.chat.requests[0]).toMatchObject({ person: 'usr_mira', llm_id: 'pallix-fast', research: true });
    expect('chat_id' in local.svc.chat.requests[0]).toBe(false);
  });

  it('ends a failed stream with the apology, the earlier sources and the three follow-ups', async () => {
    const p = await page();
    local.svc.chat.scripts.push({ status: 500, body: 'down' });
    const prior = [{ n: 1, origin: 'vault', title: 'A', meta: '', ref: 'notes/a.md' }];
    const deltas: string[] = [];
    const r = await p.runResearchTurn('Q', p.defaultSourceScope(), false, prior, 'cht_x', [], { onDelta: (d) => deltas.push(d) });
    expect(r.answerText).toBe("I couldn't reach your vault just now. Please try again.");
    expect(deltas).toEqual([r.answerText]);
    expect(r.sources).toEqual(prior);
    expect(r.sources).not.toBe(prior);
    expect(r.followups).toHaveLength(3);
  });

  it('keeps the text received before the stream was cut', async () => {
    const p = await page();
    local.svc.chat.scripts.push([{ delta: 'Partial [1]' }, { citations: [{ path: 'notes/a.md' }] }, local.svc.chat.CUT]);
    const r = await p.runResearchTurn('Q', p.defaultSourceScope(), false, [], null, []);
    expect(r.answerText).toBe('Partial [1]');
    expect(r.sources.map((s) => s.ref)).toEqual(['notes/a.md']);
  });

  it('gets the canned vault and web citations of the local service on a research turn, whatever its words', async () => {
    const p = await page();
    const question = 'Consolidate this research session: what did the pilot feedback say about search?';
    const r = await p.runResearchTurn(question, p.defaultSourceScope(), false, [], null, []);
    expect(r.answerText.startsWith('#')).toBe(false);
    expect(r.sources.length).toBeGreaterThan(1);
    expect(r.sources.at(-1)).toMatchObject({ origin: 'web', ref: 'https://research.example/onboarding-2025', meta: 'research.example · 2025' });
    expect(r.sources.slice(0, -1).every((s) => s.origin === 'vault' && s.meta === 'Northwind vault · markdown')).toBe(true);
  });
});
