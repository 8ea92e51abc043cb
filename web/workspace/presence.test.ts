// @vitest-environment jsdom
// The presence panel's actions against the local service: the request body,
// the reply window, tool calls, citations into the trail, chat actions,
// failures, spoken replies and dictation.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeService } from '../../tests/fake-service/server.mjs';

const SERVER = '../../tests/fake-service/server.mjs';
const TOKEN = 'plx_local_sample_token_mira';

let svc: FakeService;
let P: typeof import('./presence');
let trail: typeof import('../foundation/context-trail');
let open: typeof import('../foundation/open-requests');
let routing: typeof import('../foundation/routing');
let toast: typeof import('../foundation/toast');
let scope: typeof import('../foundation/work-scope');
let prefs: typeof import('../foundation/assistant-prefs');
let nav: typeof import('./navigation');

/** Speech output that the test ends by hand. */
const spoken: Array<{ text: string; onend: (() => void) | null; onboundary: (() => void) | null }> = [];
const synth = { cancel: vi.fn(), speak: (u: { text: string; onend: (() => void) | null; onboundary: (() => void) | null }) => spoken.push(u) };
class Utterance {
  text: string;
  lang = '';
  rate = 1;
  pitch = 1;
  onstart = null;
  onboundary: (() => void) | null = null;
  onend: (() => void) | null = null;
  onerror = null;
  constructor(text: string) {
    this.text = text;
  }
}

beforeAll(async () => {
  const { startFakeService } = await import(/* @vite-ignore */ SERVER as string);
  svc = await startFakeService({ port: 0 });
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', TOKEN);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 86_400_000));
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  vi.stubGlobal('speechSynthesis', synth);
  vi.stubGlobal('SpeechSynthesisUtterance', Utterance);
  P = await import('./presence');
  trail = await import('../foundation/context-trail');
  open = await import('../foundation/open-requests');
  routing = await import('../foundation/routing');
  toast = await import('../foundation/toast');
  scope = await import('../foundation/work-scope');
  prefs = await import('../foundation/assistant-prefs');
  nav = await import('./navigation');
});

afterAll(() => svc?.close());

beforeEach(() => {
  svc.switches.reset();
  svc.log.clear();
  svc.chat.scripts.length = 0;
  svc.chat.requests.length = 0;
  P.resetPresence();
  trail.clearContext();
  scope.projectScope.value = '';
  scope.personScope.value = '';
  prefs.selectLlm('');
  nav.grantedScopes.value = null;
  spoken.length = 0;
  synth.cancel.mockClear();
});

const chatBodies = () => svc.log.filter('POST', '/api/desktop/chat').map((e) => e.body);

describe('asking from the presence panel', () => {
  it('sends nothing for a blank prompt', async () => {
    P.presenceInput.value = '   ';
    await P.sendPresencePrompt();
    expect(chatBodies()).toEqual([]);
    expect(P.presenceState.value).toBe('idle');
    expect(P.presenceInput.value).toBe('   ');
  });

  it("sends exactly the prompt, clears the field and ends idle with the answer's tail", async () => {
    P.presenceInput.value = "  What's due today?  ";
    const asking = P.sendPresencePrompt();
    expect([P.presenceInput.value, P.presenceState.value]).toEqual(['', 'thinking']);
    await asking;
    expect(chatBodies()).toEqual(['{"prompt":"What\'s due today?"}']);
    expect(P.presenceState.value).toBe('idle');
    expect(P.presenceReply.value).toContain('Write the onboarding checklist');
  });

  it('adds the model, the focused project and "Just me" when they are set', async () => {
    prefs.selectLlm('pallix-fast');
    scope.projectScope.value = 'prj_atlas';
    scope.personScope.value = 'usr_mira';
    await P.sendPresencePrompt('Summarize open risks');
    expect(JSON.parse(chatBodies()[0])).toEqual({
      prompt: 'Summarize open risks', llm_id: 'pallix-fast', project_id: 'prj_atlas', project: 'prj_atlas', person: 'usr_mira',
    });
  });

  it('shows the tool call until text arrives, then only the last 260 characters of the answer', async () => {
    const text = Array.from({ length: 100 }, (_, i) => String(i % 10).repeat(10)).join('');
    svc.chat.scripts.push([
      { kind: 'tool_call', tool: 'vault_search', summary: 'Looking through notes' },
      { kind: 'tool_call', tool: 'vault_search' },
      ...text.match(/.{1,10}/g)!.map((delta) => ({ delta })),
      { kind: 'tool_call', tool: 'late', summary: 'ignored once text is there' },
      { done: true },
    ]);
    const seen: Array<[string, string]> = [];
    const stop = P.presenceReply.subscribe((r) => seen.push([r, P.presenceState.peek()]));
    await P.sendPresencePrompt('long one');
    stop();
    expect(seen.slice(0, 3).map(([r]) => r)).toEqual(['', 'Looking through notes', 'Searching your vault…']);
    const streamed = seen.slice(3).map(([r]) => r);
    expect(streamed.every((r, i) => r === text.slice(0, 10 * (i + 1)).slice(-260))).toBe(true);
    expect(seen[3][1]).toBe('speaking');
    expect(P.presenceReply.value).toBe(text.slice(-260));
    expect(P.presenceState.value).toBe('idle');
  });

  it('puts every cited path into the trail and opens the first citation only when it has a path', async () => {
    svc.chat.scripts.push([
      { delta: 'See these.' },
      { citations: [{ title: 'No path here' }, { source: 'notes/atlas/kickoff.md', title: 'Kickoff' }, { doc: 'files/budget.csv' }] },
      { citations: [{ file: 'notes/welcome.md', title: 'Welcome' }] },
      { done: true },
    ]);
    const before = open.openRequest.value;
    const opened: string[] = [];
    const stop = open.openRequest.subscribe((r) => r && r !== before && opened.push(r.path));
    await P.sendPresencePrompt('cite');
    stop();
    expect(opened).toEqual(['notes/welcome.md']);
    expect(trail.contextTrail.value.map((e) => [e.path, e.label, e.via])).toEqual([
      ['notes/welcome.md', 'Welcome', 'Lyrvan'],
      ['files/budget.csv', 'budget.csv', 'Lyrvan'],
      ['notes/atlas/kickoff.md', 'Kickoff', 'Lyrvan'],
    ]);
  });

  it.each([
    [{ surface: 'memory' }, '/sessions', 'Opening Sessions'],
    [{ surface: 'documents', intent: 'new' }, '/documents?new=1', 'Opening Documents'],
    [{ surface: 'documents', title: 'Atlas brief' }, '/documents?new=1', 'Opening Documents'],
    [{ surface: 'documents' }, '/documents', 'Opening Documents'],
    [{ surface: 'plan' }, '/plan', 'Opening Plan'],
    [{ surface: 'calendar' }, '/home', 'Opening calendar'],
  ])('an "open_ids" action %j goes to %s', async (action, route, text) => {
    routing.navigate('/home');
    svc.chat.scripts.push([{ kind: 'action', action: 'open_ids', ...action }, { delta: 'ok' }, { done: true }]);
    await P.sendPresencePrompt('go');
    expect([location.hash, toast.toastText.value]).toEqual(['#' + route, text]);
  });

  it('follows an action to a gated-off surface through the route table, and ignores other actions', async () => {
    nav.grantedScopes.value = new Set(['pallix.notes.use']);
    routing.navigate('/home');
    P.handleChatAction({ action: 'open_ids', surface: 'plan' });
    expect([location.hash, toast.toastText.value]).toEqual(['#/plan', 'Opening Plan']);
    P.handleChatAction({ action: 'open_ids', surface: '' });
    P.handleChatAction({ action: 'highlight', surface: 'notes' });
    expect(location.hash).toBe('#/plan');
  });

  it('shows the apology when the service fails', async () => {
    svc.switches.respond({ path: '/api/desktop/chat', status: 500, body: 'down' });
    await P.sendPresencePrompt('anything');
    expect(P.presenceReply.value).toBe("I couldn't reach your vault just now. Please try again.");
    expect(P.presenceState.value).toBe('idle');
  });

  it('ends the turn when the stream closes without its end mark', async () => {
    svc.chat.scripts.push([{ delta: 'cut short' }]);
    await P.sendPresencePrompt('x');
    expect([P.presenceState.value, P.presenceReply.value]).toEqual(['idle', 'cut short']);
  });

  it('keeps only the newest question: a late answer to an older one changes nothing', async () => {
    // The first request is held; the second is answered first and takes the first script.
    const held = svc.switches.hold({ method: 'POST', path: '/api/desktop/chat', times: 1 });
    svc.chat.scripts.push([{ delta: 'second answer' }, { done: true }], [{ kind: 'action', action: 'open_ids', surface: 'plan' }, { delta: 'first answer' }, { done: true }]);
    routing.navigate('/home');
    const first = P.sendPresencePrompt('first');
    await held.arrived();
    await P.sendPresencePrompt('second');
    expect(P.presenceReply.value).toBe('second answer');
    held.release();
    await first;
    expect([P.presenceReply.value, P.presenceState.value, location.hash]).toEqual(['second answer', 'idle', '#/home']);
  });
});

describe('spoken replies', () => {
  it('reads the answer with voice replies on, and turning them off returns to idle at once', async () => {
    P.setVoiceReplies(true);
    svc.chat.scripts.push([{ delta: '**Two** things' }, { done: true }]);
    await P.sendPresencePrompt('speak');
    expect(P.presenceState.value).toBe('speaking');
    expect(spoken.map((u) => u.text)).toEqual(['Two things']);
    const cancelsBefore = synth.cancel.mock.calls.length;
    P.setVoiceReplies(false);
    expect(P.presenceState.value).toBe('idle');
    expect(synth.cancel.mock.calls.length).toBe(cancelsBefore + 1);
    // The cancelled utterance's end arrives later and must not disturb a new question.
    P.presenceState.value = 'thinking';
    spoken[0].onend?.();
    expect(P.presenceState.value).toBe('thinking');
  });

  it('goes idle when the reading ends, and never speaks an empty answer', async () => {
    P.setVoiceReplies(true);
    svc.chat.scripts.push([{ delta: 'Done.' }, { done: true }], [{ done: true }]);
    await P.sendPresencePrompt('one');
    spoken[0].onend?.();
    expect(P.presenceState.value).toBe('idle');
    await P.sendPresencePrompt('two');
    expect(spoken).toHaveLength(1);
    expect(P.presenceState.value).toBe('idle');
  });
});

describe('voice input', () => {
  class FakeRecognition {
    static last: FakeRecognition;
    onresult: ((e: unknown) => void) | null = null;
    onerror: ((e: unknown) => void) | null = null;
    onend: (() => void) | null = null;
    lang = '';
    interimResults = false;
    continuous = false;
    maxAlternatives = 0;
    constructor() {
      FakeRecognition.last = this;
    }
    start() {}
    stop() {}
    abort() {}
  }
  const hear = (...results: Array<[string, boolean]>) =>
    FakeRecognition.last.onresult?.({ resultIndex: 0, results: results.map(([t, f]) => Object.assign([{ transcript: t }], { isFinal: f })) });

  it('dictates into the field and sends the final words when stopped', async () => {
    vi.stubGlobal('SpeechRecognition', FakeRecognition);
    P.presenceInput.value = 'typed before';
    await P.toggleVoiceInput();
    expect([P.presenceState.value, P.presenceInput.value]).toEqual(['listening', '']);
    hear(['hello world', true], ['and', false]);
    expect(P.presenceInput.value).toBe('hello world and');
    await P.toggleVoiceInput();
    expect(JSON.parse(chatBodies()[0])).toEqual({ prompt: 'hello world' });
    vi.unstubAllGlobals();
    vi.stubGlobal('speechSynthesis', synth);
    vi.stubGlobal('SpeechSynthesisUtterance', Utterance);
  });

  it.each([
    ['network', "Voice input stopped — the speech service can't be reached"],
    ['not-allowed', ''],
  ])('returns to idle after "%s", keeping the words, and says %j', async (error, message) => {
    vi.stubGlobal('SpeechRecognition', FakeRecognition);
    toast.toast('');
    await P.toggleVoiceInput();
    hear(['half a thought', false]);
    FakeRecognition.last.onerror?.({ error });
    expect([P.presenceState.value, P.presenceInput.value, toast.toastText.value]).toEqual(['idle', 'half a thought', message]);
    expect(chatBodies()).toEqual([]);
    vi.unstubAllGlobals();
    vi.stubGlobal('speechSynthesis', synth);
    vi.stubGlobal('SpeechSynthesisUtterance', Utterance);
  });

  it('says so, and starts nothing, without speech recognition', async () => {
    toast.toast('');
    P.presenceInput.value = 'typed before';
    await P.toggleVoiceInput();
    expect([P.presenceState.value, P.presenceInput.value, toast.toastText.value]).toEqual([
      'idle', 'typed before', "Voice input isn't available here — this web view has no speech recognition. Type instead.",
    ]);
  });
});
