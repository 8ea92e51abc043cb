// @vitest-environment jsdom
// The local service's chat, project, next-steps, risk, session, meeting and
// model answers, read through the page's own loaders and stream client, in both
// the primary and the alternative field names.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startFakeService, type FakeService } from './server.mjs';

// Each case makes real requests to the service; a loaded machine needs time.
vi.setConfig({ testTimeout: 30_000 });

let svc: FakeService;

beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

async function page() {
  vi.resetModules();
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', 'plx_local_sample_token_mira');
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  const loaders = await import('../../web/foundation/loaders');
  const scope = await import('../../web/foundation/work-scope');
  const chat = await import('../../web/foundation/chat-stream');
  return { ...loaders, ...scope, ...chat };
}

const vaultHas = (path: string) => path in svc.data.vault.org_northwind;

beforeEach(() => {
  svc.switches.reset();
  svc.data.wireNames = undefined;
  svc.log.clear();
});

describe.each(['primary', 'alternative'])('records with %s field names', (names) => {
  beforeEach(() => {
    svc.data.wireNames = names === 'primary' ? undefined : 'alternative';
  });

  it('projects normalise to id, name and count', async () => {
    const p = await page();
    await p.refreshProjects();
    expect(p.projectList.value.map((x) => [x.id, x.name, x.count])).toEqual([
      ['prj_atlas', 'Atlas launch', 2],
      ['prj_field', 'Field research', 0],
      ['prj_site', 'Website refresh', 0],
    ]);
  });

  it('next steps read through their alternative names', async () => {
    const p = await page();
    const ns = await p.loadNextSteps();
    const groups = p.stepGroups(ns);
    expect(groups.length).toBeGreaterThan(0);
    const steps = [...groups.flatMap(p.groupSteps), ...(ns.items ?? [])];
    expect(steps.map(p.stepText)).toContain('Write the onboarding checklist');
    expect(steps.map(p.stepText).every((t) => t.length > 0)).toBe(true);
    expect(steps.filter(p.stepDone).map(p.stepText)).toEqual(['Summarise interview round 2']);
    expect(ns.count).toBe(steps.filter((s) => !p.stepDone(s)).length);
  });

  it('risks carry a severity and a vault file that exists', async () => {
    const p = await page();
    const risks = await p.loadRisks();
    expect(risks.map(p.riskSeverity)).toEqual(['high', 'low']);
    expect(risks.every((r) => vaultHas(p.riskSourcePath(r)))).toBe(true);
    expect(risks[0].project).toBe('prj_atlas');
  });

  it('meetings list without transcripts, newest first', async () => {
    const p = await page();
    const meetings = await p.loadMeetings();
    expect(meetings.map((m) => m.id)).toEqual(['mtg_field_live', 'mtg_atlas_weekly', 'mtg_pricing']);
    expect(meetings.some((m) => 'transcript' in m || 'stored_summary' in m)).toBe(false);
    expect(String(meetings[1].note_path).replace(/^vault:\/\/|^\/+/, '')).toBe('meetings/mtg_atlas_weekly.md');
  });
});

describe('sessions and models', () => {
  it('sessions of the user, of one project, with the record fields', async () => {
    const p = await page();
    const mine = await p.loadSessions();
    expect(mine.map((s) => [s.id, s.user, s.project])).toEqual([['ses_1', 'usr_mira', 'prj_atlas']]);
    expect(mine[0].message_count).toBeGreaterThan(0);
    expect(Date.parse(mine[0].last_activity_at!)).toBeGreaterThan(Date.parse(mine[0].started_at!));
    expect(await p.loadSessions('user', 'prj_field')).toEqual([]);
    expect((await p.loadSessions('team', 'prj_field')).map((s) => s.id)).toEqual(['ses_2']);
  });

  it('models with one default and a note where there is no provider', async () => {
    const p = await page();
    const llms = await p.loadLlms();
    expect(llms.filter((m) => m.default).map((m) => m.id)).toEqual(['pallix-large']);
    expect(llms.every((m) => m.provider || m.note)).toBe(true);
    expect(llms[0].context).toBe('200k context · tools · vision');
  });
});

describe('chat stream', () => {
  it('answers a question about the vault with its events in order and real citations', async () => {
    const p = await page();
    const order: string[] = [];
    let citations: Array<Record<string, unknown>> = [];
    const answer = await p.streamChat({ prompt: 'What did the customer interviews say about PDF search?' }, {
      onChatId: (id) => order.push(`id:${id}`),
      onToolCall: (tool) => order.push(`call:${tool}`),
      onToolResult: (_, n) => order.push(`result:${n}`),
      onThought: () => order.push('thought'),
      onDelta: () => order.at(-1) !== 'delta' && order.push('delta'),
      onCitations: (c) => {
        citations = c as Array<Record<string, unknown>>;
        order.push('citations');
      },
      onDone: () => order.push('done'),
    });
    expect(order.slice(0, 2)).toEqual(['id:cht_0001', 'call:search_vault']);
    expect(order.slice(-4)).toEqual(['thought', 'delta', 'citations', 'done']);
    expect(answer).toContain('PDF');
    expect(citations.length).toBeGreaterThan(0);
    for (const c of citations) expect(vaultHas(p.citationPath(c)!)).toBe(true);
    expect(svc.log.last('POST', '/api/desktop/chat')!.body).toBe('{"prompt":"What did the customer interviews say about PDF search?"}');
  });

  it('names only tools of the assistant\'s table that run unannounced, whatever the question', async () => {
    const { describeTool } = await import('../../web/ask/tools');
    const p = await page();
    const asked: string[] = [];
    for (const prompt of ['What did the customer interviews say about PDF search?', "What's due this week?", 'Start a new document called Launch FAQ', 'Open my notes', 'zzz qqq']) {
      await p.streamChat({ prompt }, { onToolCall: (tool) => asked.push(String(tool)), onToolResult: (tool) => asked.push(String(tool)) });
    }
    expect(asked.length).toBeGreaterThan(0);
    expect(asked.filter((tool) => !describeTool(tool).silent)).toEqual([]);
  });

  it('scopes the plan answer to the person and asks for surfaces', async () => {
    const p = await page();
    const mine = await p.streamChat({ prompt: "What's due this week?", person: 'usr_jon', chat_id: 'cht_x' });
    expect(mine).toContain('Record the product walkthrough');
    expect(mine).not.toContain('onboarding checklist**');
    const actions: unknown[] = [];
    await p.streamChat({ prompt: 'Start a new document called Launch FAQ' }, { onAction: (a) => actions.push(a) });
    expect(actions).toEqual([{ action: 'open_ids', surface: 'documents', intent: 'new', title: 'Launch FAQ' }]);
  });

  it("answers a document prompt with its standard's sections, in order", async () => {
    const p = await page();
    const { contentPrompt, parseSections } = await import('../../web/documents/assembly');
    const titles = ['Situation', 'Recommendation', 'Ask'];
    const prompt = contentPrompt({ id: 'std-x', name: 'Brief' } as never, { id: 'ds-x', name: 'Brand', fonts: 'Inter' } as never, null, 'All work', titles);
    const sections = parseSections(await p.streamChat({ prompt }));
    expect(sections.map((s) => s.title)).toEqual(titles);
    expect(sections.every((s) => s.body.length > 0)).toBe(true);
  });

  it('reads a stream cut into 7-byte pieces and a scripted malformed one', async () => {
    const p = await page();
    svc.switches.streamChunk = { size: 7 };
    const whole = await p.streamChat({ prompt: 'kickoff decisions' });
    svc.switches.streamChunk = null;
    expect(whole).toBe(await p.streamChat({ prompt: 'kickoff decisions' }));
    svc.chat.scripts.push(['data: {"delta":"A"}\n\n', 'data: nonsense\n\n', 'data: {"delta":"B","done":true}\n\n']);
    expect(await p.streamChat({ prompt: 'x' })).toBe('AB');
  });

  it('apologises when the service refuses', async () => {
    const p = await page();
    svc.switches.respond({ path: '/api/desktop/chat', status: 503, body: 'maintenance' });
    expect(await p.streamChat({ prompt: 'x' })).toBe(p.CHAT_APOLOGY);
  });
});
