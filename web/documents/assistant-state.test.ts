// @vitest-environment jsdom
// The wizard's assistant against the local service: the request it sends,
// how a streamed answer reaches the thread, two questions at once, the build
// wait and the close, and adding a proposal to the library.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';

vi.setConfig({ testTimeout: 30_000 });

const FILE = '/api/mobile/vault/file';
const local = useLocalService();
type VaultFile = { content: Buffer };
const files = () => local.svc.data.vault.org_northwind as Record<string, VaultFile>;
const json = (path: string) => JSON.parse(files()[path].content.toString('utf8'));
const script = (...events: unknown[]) => local.svc.chat.scripts.push(events as never);

async function openWizard() {
  const m = await local.page(async () => ({
    registry: await import('./registry'),
    state: await import('./wizard-state'),
    scope: await import('../foundation/work-scope'),
    prefs: await import('../foundation/assistant-prefs'),
  }));
  await m.registry.seedRegistry();
  const toasts: string[] = [];
  const w = m.state.createWizard({ startStage: 0, preselect: { mode: 'ai' }, onExit: () => {}, onOpenDoc: () => {}, onToast: (t) => toasts.push(t) });
  await w.load();
  return { w, ai: w.ai, m, toasts };
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('asking', () => {
  it('sends the question of the step, with scope and model only when set', async () => {
    const { ai, m } = await openWizard();
    script({ delta: 'ok' }, { done: true });
    ai.prompt.value = '  A SaaS review  ';
    await ai.askAssistant('std', ai.prompt.value);
    expect(ai.prompt.value).toBe('');
    m.scope.projectScope.value = 'prj_atlas';
    m.scope.personScope.value = 'usr_mira';
    m.prefs.selectedLlmId.value = 'pallix-fast';
    ai.deep.tpl.value = true;
    script({ delta: 'ok' }, { done: true });
    await ai.askAssistant('tpl', 'Dark deck');
    expect(local.svc.chat.requests).toEqual([
      {
        prompt:
          'A SaaS review\n\nSearch my vault and the web to ground the answer. Propose a standard for this. Lead with the tools you used, then give the standard as a concise numbered list. End by asking if I want you to build it.',
      },
      {
        prompt:
          'Dark deck\n\nDo DEEP research: search my vault AND the web thoroughly across many sources before answering. Propose a template for this. Lead with the tools you used, then give the template as a concise short description. End by asking if I want you to build it.',
        project: 'prj_atlas',
        person: 'usr_mira',
        llm_id: 'pallix-fast',
      },
    ]);
    // An empty question does nothing.
    await ai.askAssistant('ds', '   ');
    expect([local.svc.chat.requests.length, ai.thread.ds.value]).toEqual([2, []]);
  });

  it('takes a long answer into the thread only in animation frames, by copy, with the same text and the tools in order', async () => {
    // Frames run when the test runs them.
    let queued: Array<() => void> = [];
    let inFrame = false;
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => queued.push(cb));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => (queued[id - 1] = () => {}));
    const runFrames = () => {
      const due = queued;
      queued = [];
      inFrame = true;
      for (const cb of due) cb();
      inFrame = false;
    };
    const { ai } = await openWizard();
    const deltas = Array.from({ length: 400 }, (_, i) => `w${i}\n`);
    const gate = local.svc.chat.gate();
    script(
      { kind: 'tool_call', tool: 'search_vault', summary: 'q' },
      { kind: 'tool_result', tool: 'search_vault', count: 5 },
      { kind: 'tool_call' },
      ...deltas.map((delta) => ({ delta })),
      gate,
      { delta: 'Shall I build it?' },
      { done: true },
    );
    const outside: unknown[][] = [];
    const stop = ai.thread.std.subscribe((t) => !inFrame && outside.push(t));
    const asked = ai.askAssistant('std', 'Propose');
    await gate.reached;
    await vi.waitFor(() => {
      runFrames();
      expect(ai.thread.std.value[1].text).toBe(deltas.join(''));
    });
    expect(ai.thread.std.value[1].tools).toEqual(['Searched your orvane vault · q', 'Searched your orvane vault · 5 sources', 'Tool']);
    gate.release();
    await asked;
    stop();
    vi.unstubAllGlobals();
    // Outside frames: the subscription's first call, the two new turns, the finished answer.
    expect(outside).toHaveLength(3);
    expect(outside[1]).toEqual([
      { role: 'user', text: 'Propose', tools: [] },
      { role: 'assistant', text: '', tools: [] },
    ]);
    expect(ai.thread.std.value[1].text).toBe(deltas.join('') + 'Shall I build it?');
    expect(ai.lines.std.value).toHaveLength(400);
    expect(ai.phase.std.value).toBe('ready');
  });

  it('refuses a second question to a step still answering, and keeps the steps apart', async () => {
    const { ai } = await openWizard();
    const gate = local.svc.chat.gate();
    script({ delta: 'Standard ' }, gate, { delta: 'answer. Build it?' }, { done: true });
    script({ delta: 'Template answer.' }, { done: true });
    const first = ai.askAssistant('std', 'one');
    await gate.reached;
    ai.prompt.value = 'two';
    await ai.askAssistant('std', ai.prompt.value);
    expect(ai.prompt.value).toBe('two');
    expect(ai.thread.std.value).toHaveLength(2);
    await ai.askAssistant('tpl', ai.prompt.value);
    expect(ai.thread.tpl.value[1].text).toBe('Template answer.\n\nWould you like me to go ahead and build the template?');
    expect(ai.phase.std.value).toBe('thinking');
    gate.release();
    await first;
    expect(ai.thread.std.value.map((t) => t.text)).toEqual(['one', 'Standard answer. Build it?']);
    expect(local.svc.chat.requests).toHaveLength(2);
  });

  it('answers the apology when the chat fails, and it becomes the only line', async () => {
    const { w, ai } = await openWizard();
    local.svc.chat.scripts.push({ status: 500, body: 'down' } as never);
    await ai.askAssistant('std', 'x');
    expect(ai.thread.std.value[1].text).toBe(
      "I couldn't reach your vault just now. Please try again.\n\nWould you like me to go ahead and build the standard?",
    );
    await ai.addProposal('std');
    expect(w.standard.value).toMatchObject({ name: "AI · I couldn't reach your vault just", sections: 1 });
  });
});

describe('building', () => {
  it('shows the sample 1400 ms later, restarts on a second build, and does nothing after the close', async () => {
    const { w, ai } = await openWizard();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    ai.buildProposal('brief');
    vi.advanceTimersByTime(1000);
    ai.buildProposal('brief');
    vi.advanceTimersByTime(1399);
    expect(ai.phase.brief.value).toBe('building');
    vi.advanceTimersByTime(1);
    expect(ai.phase.brief.value).toBe('built');

    ai.buildProposal('ds');
    w.close();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(1400);
    expect(ai.phase.ds.value).toBe('building');
  });
});

describe('adding', () => {
  it('puts the record first, selects it, shows the library, and says so after the write', async () => {
    const { w, ai, toasts } = await openWizard();
    script({ delta: 'I searched your vault.\n1. Context\n2. Scope\nShall I build it?' }, { done: true });
    await ai.askAssistant('std', 'x');
    await ai.addProposal('std');
    const made = w.lists.std.value[0];
    expect(json(`documents/registry/standards/${made.id}.json`)).toEqual({
      id: made.id,
      name: 'AI · I searched your vault',
      source: 'yours',
      sections: 3,
      usedBy: 0,
      description: 'Authored with Lyrvan from your prompt, grounded in vault + web.',
      outline: ['I searched your vault.', 'Context', 'Scope'],
    });
    expect([w.selected.std.value, w.mode.std.value, toasts]).toEqual([made.id, 'library', ['Added to your library']]);
    expect([ai.phase.std.value, ai.thread.std.value.length]).toEqual(['ready', 2]);
  });

  it('tells of a record it could not save, and keeps it selected', async () => {
    const { w, ai, toasts } = await openWizard();
    local.svc.switches.respond({ method: 'PUT', path: FILE, status: 500, times: 1 });
    await ai.addProposal('brief');
    expect(toasts).toEqual(["Couldn't save to your library"]);
    expect(w.brief.value).toMatchObject({ topic: 'AI · Live research brief', findings: expect.arrayContaining(['Median time-to-detect fell to 4.2 hours']) });
  });
});
