// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Client = typeof import('./client');
type Scope = typeof import('../foundation/work-scope');
type Prefs = typeof import('../foundation/assistant-prefs');

interface Sent {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: string;
}

let client: Client;
let scope: Scope;
let prefs: Prefs;
let sent: Sent[];
let answer: (path: string) => Response;

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });
const mutationIdOf = (s: Sent) => s.headers['X-Lyrvan-Mutation-Id'];

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', 'https://svc.example.com');
  sent = [];
  answer = () => json({ ok: true });
  vi.stubGlobal('fetch', vi.fn(async (url: string, init: RequestInit = {}) => {
    sent.push({
      method: init.method ?? 'GET',
      path: url.replace('https://svc.example.com', ''),
      headers: (init.headers ?? {}) as Record<string, string>,
      body: typeof init.body === 'string' ? init.body : '',
    });
    return answer(url.replace('https://svc.example.com', ''));
  }));
  vi.resetModules();
  client = await import('./client');
  scope = await import('../foundation/work-scope');
  prefs = await import('../foundation/assistant-prefs');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('roll-up query', () => {
  const cases: Array<[string, { project?: string; person?: string }, Parameters<Client['rollupQuery']>[0], string]> = [
    ['window alone, no scope', {}, { window: 7 }, '/api/mobile/meetings/rollup?window=7'],
    ['nothing set', {}, {}, '/api/mobile/meetings/rollup'],
    ['all three, in order', {}, { person: 'usr_a', project: 'prj b', window: 30 }, '/api/mobile/meetings/rollup?window=30&project=prj+b&person=usr_a'],
    ['the scope fills what is not given', { project: 'prj_atlas', person: 'usr_mira' }, { window: 7 }, '/api/mobile/meetings/rollup?window=7&project=prj_atlas&person=usr_mira'],
    ['a given value wins over the scope', { project: 'prj_atlas' }, { project: 'prj_field' }, '/api/mobile/meetings/rollup?project=prj_field'],
    ['person alone', { person: 'usr_mira' }, {}, '/api/mobile/meetings/rollup?person=usr_mira'],
  ];
  it.each(cases)('%s', async (_name, scoped, options, path) => {
    scope.projectScope.value = scoped.project ?? '';
    scope.personScope.value = scoped.person ?? '';
    await client.loadMeetingsRollup(options);
    expect(sent.map((s) => s.path)).toEqual([path]);
  });

  it('takes the answer apart: lists of texts, the window as a number, the note and the count as sent', async () => {
    answer = () => json({ window: '30', meetings: 4, rollup: { top_topics: ['Launch', 7, null], decisions: 'not a list', risks: ['Vendor'], sentiment_note: 'Upbeat' } });
    expect(await client.loadMeetingsRollup({ window: 30 })).toEqual({
      window: 30, top_topics: ['Launch'], decisions: [], open_actions: [], risks: ['Vendor'], sentiment_note: 'Upbeat', meetings_considered: 4,
    });
    answer = () => json({ meetings: 0 });
    expect(await client.loadMeetingsRollup()).toEqual({ top_topics: [], decisions: [], open_actions: [], risks: [], meetings_considered: 0 });
  });
});

describe('requests', () => {
  it('sends each call to its path with its body, and a mutation id on exactly the six changes', async () => {
    prefs.selectedLlmId.value = 'pallix-fast';
    const seg = { speaker: 'Me', text: 'Hello', ts: 1200 };
    const calls: Array<[() => Promise<unknown>, string, string, unknown, boolean]> = [
      [() => client.listMeetings(), 'GET', '/api/mobile/meetings', '', false],
      [() => client.createMeeting({ title: 'Sync', template: 'default', attendees: [], project_id: '', source: 'desktop-dual' }), 'POST', '/api/mobile/meetings', { title: 'Sync', template: 'default', source: 'desktop-dual' }, true],
      [() => client.createMeeting({ title: 'Sync', template: '1-1', attendees: ['Ana'], project_id: 'prj_atlas', source: 'desktop-inperson' }), 'POST', '/api/mobile/meetings', { title: 'Sync', template: '1-1', attendees: ['Ana'], project_id: 'prj_atlas', source: 'desktop-inperson' }, true],
      [() => client.getMeeting('m/1'), 'GET', '/api/mobile/meetings/m%2F1', '', false],
      [() => client.appendTranscript('m/1', [seg]), 'POST', '/api/mobile/meetings/m%2F1/transcript', { segments: [seg] }, true],
      [() => client.saveMeetingNotes('m1', '- decided\n'), 'PUT', '/api/mobile/meetings/m1/notes', '- decided\n', true],
      [() => client.stopMeeting('m1', 12), 'POST', '/api/mobile/meetings/m1/stop', { duration_min: 12 }, true],
      [() => client.enhanceMeeting('m1', 'sales'), 'POST', '/api/mobile/meetings/m1/enhance', { template: 'sales', llm_id: '' }, true],
      [() => client.enhanceMeeting('m1', 'sales', 'pallix-large'), 'POST', '/api/mobile/meetings/m1/enhance', { template: 'sales', llm_id: 'pallix-large' }, true],
      [() => client.commitMeetingActions('m1', ['Send the deck']), 'POST', '/api/mobile/meetings/m1/commit-actions', { items: ['Send the deck'], target: '' }, true],
      [() => client.summarizeMeeting('m1'), 'POST', '/api/mobile/meetings/m1/summarize', { llm_id: 'pallix-fast', template: '', use_notes: true }, false],
      [() => client.summarizeMeeting('m1', { use_notes: false, template: 'standup', llm_id: 'x' }), 'POST', '/api/mobile/meetings/m1/summarize', { llm_id: 'x', template: 'standup', use_notes: false }, false],
      [() => client.getMeetingSummary('m1'), 'GET', '/api/mobile/meetings/m1/summary', '', false],
      [() => client.generateDiagram('m1', { kind: 'flow' }), 'POST', '/api/mobile/meetings/m1/diagram', { kind: 'flow', llm_id: 'pallix-fast', focus: '' }, false],
      [() => client.consolidateMeeting('m1'), 'POST', '/api/mobile/meetings/m1/consolidate', {}, false],
      [() => client.askMeetings({ prompt: 'Open actions?' }), 'POST', '/api/mobile/meetings/ask', { prompt: 'Open actions?', llm_id: 'pallix-fast', project_id: '', person: '', meeting_id: '' }, false],
    ];
    for (const [call, method, path, body, withId] of calls) {
      sent = [];
      await call();
      expect(sent).toHaveLength(1);
      const [s] = sent;
      expect([s.method, s.path]).toEqual([method, path]);
      if (method !== 'GET') expect(typeof body === 'string' ? s.body : JSON.parse(s.body)).toEqual(body);
      expect(mutationIdOf(s) !== undefined, `${method} ${path}`).toBe(withId);
    }
    expect(sent[0].headers['Content-Type']).toBe('application/json');
  });

  it('sends the notes as markdown text, asks with the scope, and makes a new id for each repeated change', async () => {
    scope.projectScope.value = 'prj_atlas';
    scope.personScope.value = 'usr_mira';
    await client.saveMeetingNotes('m1', '# Notes');
    expect(sent[0].headers['Content-Type']).toBe('text/markdown; charset=utf-8');
    await client.askMeetings({ prompt: 'Catch me up', meeting_id: 'm1' });
    expect(JSON.parse(sent[1].body)).toEqual({ prompt: 'Catch me up', llm_id: '', project_id: 'prj_atlas', person: 'usr_mira', meeting_id: 'm1' });
    sent = [];
    await client.stopMeeting('m1', 3);
    await client.stopMeeting('m1', 3);
    await client.commitMeetingActions('m1', ['a']);
    await client.commitMeetingActions('m1', ['a']);
    const ids = sent.map(mutationIdOf);
    expect(new Set(ids).size).toBe(4);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('appendTranscript sends nothing for no segments, and the given id for a retry', async () => {
    await client.appendTranscript('m1', []);
    expect(sent).toEqual([]);
    await client.appendTranscript('m1', [{ speaker: 'Me', text: 'a', ts: 0 }], 'same-id');
    await client.appendTranscript('m1', [{ speaker: 'Me', text: 'a', ts: 0 }], 'same-id');
    expect(sent.map(mutationIdOf)).toEqual(['same-id', 'same-id']);
  });
});

describe('answers', () => {
  it('reads a meeting, its stored summary and the list defensively', async () => {
    answer = (path) => {
      if (path.endsWith('/summary')) return json({ summary: 'none', diagrams: [{ kind: 'flow', doc: { nodes: [] } }, 3, null] });
      if (path === '/api/mobile/meetings') return json({ meetings: [{ id: 'a' }, 'b', null, ['c'], { id: 'd' }] });
      return json({ meeting: { id: 'm1', title: 'Sync' }, transcript: '**Me:** Hi', note_path: 5 });
    };
    expect(await client.getMeeting('m1')).toEqual({ meeting: { id: 'm1', title: 'Sync' }, transcript: '**Me:** Hi', raw_notes: '', note_path: '' });
    expect(await client.getMeetingSummary('m1')).toEqual({ summary: null, diagrams: [{ kind: 'flow', doc: { nodes: [] } }] });
    expect(await client.listMeetings()).toEqual([{ id: 'a' }, { id: 'd' }]);
    answer = () => json({ meetings: { id: 'a' } });
    expect(await client.listMeetings()).toEqual([]);
  });

  it('rejects a 2xx answer that is not JSON, and passes API errors on', async () => {
    answer = () => new Response('<html>', { status: 200 });
    await expect(client.getMeeting('m1')).rejects.toThrow(SyntaxError);
    await expect(client.summarizeMeeting('m1')).rejects.toThrow(SyntaxError);
    answer = () => new Response('nope', { status: 422 });
    await expect(client.commitMeetingActions('m1', ['a'])).rejects.toMatchObject({ status: 422, payload: 'nope' });
  });
});

describe('refreshMeetings', () => {
  it('fills the list, empties it silently without a meetings service, and keeps it on other failures', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answer = () => json({ meetings: [{ id: 'a' }] });
    const loading = client.refreshMeetings();
    expect(client.meetingsLoading.value).toBe(true);
    await loading;
    expect(client.meetingsLoading.value).toBe(false);
    expect(client.meetingList.value).toEqual([{ id: 'a' }]);

    answer = () => new Response('down', { status: 500 });
    await expect(client.refreshMeetings()).resolves.toBeUndefined();
    expect(client.meetingList.value).toEqual([{ id: 'a' }]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe('loadMeetings failed:');

    for (const status of [404, 501]) {
      client.meetingList.value = [{ id: 'a' }];
      answer = () => new Response('', { status });
      await client.refreshMeetings();
      expect(client.meetingList.value).toEqual([]);
    }
    expect(warn).toHaveBeenCalledTimes(1);

    answer = () => {
      throw new TypeError('Failed to fetch');
    };
    client.meetingList.value = [{ id: 'a' }];
    await client.refreshMeetings();
    expect(client.meetingList.value).toEqual([{ id: 'a' }]);
    expect(client.meetingsLoading.value).toBe(false);
  });
});
