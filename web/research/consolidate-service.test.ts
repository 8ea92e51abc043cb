// @vitest-environment jsdom
// Consolidation against the local service: the one chat request it sends, the
// brief it makes of the service's markdown (plain or fenced) or of the
// session alone when the stream fails, and the two files it saves.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import type { BriefSource } from './briefs';
import type { ResearchTurn } from './research-turn';

vi.setConfig({ testTimeout: 30_000 });

const FOLDER = 'documents/registry/briefs';
const local = useLocalService();

beforeEach(() => {
  local.svc.chat.consolidations = 0;
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 14, 9, 30));
});
afterEach(() => vi.useRealTimers());

const page = () =>
  local.page(async () => ({
    ...(await import('./consolidate')),
    ...(await import('./briefs')),
    ...(await import('../foundation/work-scope')),
    ...(await import('../foundation/assistant-prefs')),
  }));

const QUESTION = 'Where do new teams drop off during onboarding?';
const SOURCES: BriefSource[] = [
  { n: 1, origin: 'vault', title: 'Kickoff', meta: 'notes/atlas/kickoff.md', ref: 'notes/atlas/kickoff.md' },
  { n: 2, origin: 'web', title: 'Onboarding benchmarks 2025', meta: 'research.example · 2025', ref: 'https://research.example/onboarding-2025' },
];
const THREAD: ResearchTurn[] = [
  { role: 'user', text: QUESTION },
  { role: 'assistant', text: 'At step 3 [1].', segments: ['At step 3 ', { cite: 1 }, '.'], tools: [], steps: [] },
];
const stored = (path: string) => local.svc.data.vault.org_northwind[path]?.content.toString('utf8');
const rawReplies = () =>
  local.svc.chat.conversations.flatMap((c: { messages: Array<{ role: string; content: string }> }) => c.messages)
    .filter((m: { role: string }) => m.role === 'assistant').map((m: { content: string }) => m.content);

describe('consolidateBrief', () => {
  it('sends one request without chat id, research flag or project, and builds the brief from the plain and the fenced reply alike', async () => {
    const p = await page();
    p.personScope.value = 'usr_mira';
    p.selectLlm('pallix-fast');
    const before = rawReplies().length;
    const first = await p.consolidateBrief(QUESTION, THREAD, SOURCES, p.defaultSourceScope(), 'prj_atlas', 'Mira Halden');
    const second = await p.consolidateBrief(QUESTION, THREAD, SOURCES, p.defaultSourceScope(), '', '  ');

    const [req] = local.svc.chat.requests;
    expect(Object.keys(req).sort()).toEqual(['llm_id', 'person', 'prompt']);
    expect(req).toMatchObject({ person: 'usr_mira', llm_id: 'pallix-fast' });
    expect(req.prompt).toBe(p.consolidationPrompt(QUESTION, THREAD, SOURCES));
    const [plain, fenced] = rawReplies().slice(before);
    expect(plain.startsWith('# ')).toBe(true);
    expect(fenced).toBe('```markdown\n' + plain + '\n```');

    expect(first).toMatchObject({
      topic: 'Findings on where do new teams drop off during onboarding',
      title: 'Findings on where do new teams drop off during onboarding',
      source: 'yours', sourceCount: 2, freshness: 'just now', project: 'prj_atlas', question: QUESTION,
      findings: ['Kickoff bears on the question [1]', 'Onboarding benchmarks 2025 bears on the question [2]'],
      summary: 'The sources in scope answer the question directly [1], and they agree on the main point [2].',
      sources: SOURCES, scope: ['web', 'docs', 'vault', 'connectors', 'mcp', 'tolvo', 'datareg'],
      date: 'Dec 14, 2026', tokens: p.estimateTokens(plain), author: 'Mira Halden · Lyrvan', createdBy: 'ai', live: true,
    });
    expect(first.id).toMatch(/^rb-[0-9a-z]+-[0-9a-z]+$/);
    expect(first.sections.map((s) => s.h)).toEqual(['Evidence and interpretation', 'Confidence & gaps', 'Recommended next steps']);
    expect(first.sections[0].body).toEqual(['The strongest evidence comes from Kickoff ', { cite: 1 }, '.']);
    expect(first.markdown).toBe(p.composeBriefMarkdown(first, plain));
    expect(first.markdown).toContain('project: prj_atlas\nsources: 2\ncreatedBy: ai\nkind: research-brief\n---\n\n# Findings on');

    // The fenced reply gives the same brief but for what differs by design.
    expect(second.id).not.toBe(first.id);
    expect('project' in second).toBe(false);
    expect(second.author).toBe('You · Lyrvan');
    expect([second.title, second.findings, second.summary, second.sections]).toEqual([first.title, first.findings, first.summary, first.sections]);
    expect(second.markdown).not.toContain('```');

    // Both files of each are in the vault, and the newest brief is listed first.
    for (const b of [first, second]) {
      expect(stored(`${FOLDER}/${b.id}.md`)).toBe(b.markdown);
      expect(JSON.parse(stored(`${FOLDER}/${b.id}.json`))).toEqual(b);
    }
    expect(p.researchBriefs.value.map((b) => b.id)).toEqual([second.id, first.id]);
  });

  it('makes the brief of the session alone when the stream fails', async () => {
    const p = await page();
    local.svc.chat.scripts.push({ status: 500, body: 'down' });
    const sources = [...SOURCES, ...[3, 4, 5].map((n) => ({ n, origin: 'vault', title: `Note ${n}`, meta: '', ref: `notes/${n}.md` }))];
    const question = 'What is the 2026 latency and competitive landscape for streaming voice AI?';
    const b = await p.consolidateBrief(question, THREAD, sources, p.defaultSourceScope(), null, 'Mira Halden');
    expect(b.title).toBe('2026 latency and competitive landscape for streaming voice AI');
    expect(b.findings).toEqual(['Kickoff', 'Onboarding benchmarks 2025', 'Note 3', 'Note 4']);
    expect(b.summary).toBe('Kickoff');
    expect(b.sections).toEqual([{ h: 'Findings', body: ['At step 3 ', { cite: 1 }, '.'] }]);
    expect(b.tokens).toBe(p.estimateTokens("I couldn't reach your vault just now. Please try again."));
    expect(b.markdown).toBe(p.renderBriefMarkdown({ ...b, markdown: undefined }));
    expect(stored(`${FOLDER}/${b.id}.md`)).toBe(b.markdown);
  });

  it('stores "No sources gathered." for a session without sources or answers', async () => {
    const p = await page();
    local.svc.chat.scripts.push([{ delta: 'No heading here, only text.' }, { done: true }]);
    const b = await p.consolidateBrief('what is the', [{ role: 'user', text: 'what is the' }], [], p.defaultSourceScope(), '', 'Ada');
    expect(local.svc.chat.requests[0].prompt).toContain('(none — search the vault to ground the brief)');
    expect(b).toMatchObject({ title: 'Untitled brief', findings: [], summary: '', sourceCount: 0, sections: [{ h: 'Findings', body: ['No sources gathered.'] }] });
    expect(b.markdown).toBe(p.renderBriefMarkdown({ ...b, markdown: undefined }));
  });

  it('rejects when the brief cannot be saved, and lists nothing', async () => {
    const p = await page();
    local.svc.switches.respond({ method: 'PUT', path: '/api/mobile/vault/file', status: 500, body: 'disk full' });
    await expect(p.consolidateBrief(QUESTION, THREAD, SOURCES, p.defaultSourceScope(), '', 'Mira')).rejects.toThrow();
    expect(p.researchBriefs.value).toEqual([]);
  });
});
