// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  SpeechRecognizer, hasSpeechRecognition, isNativeApp, recognizeOnceNative, speak, spokenText, stopSpeaking,
  type Recognition, type RecognitionResultEvent, type NativeSpeechPlugin,
} from './speech';

// A recogniser the test drives by hand, standing in for the web view's.
class FakeRecognition implements Recognition {
  static last: FakeRecognition | null = null;
  static failStart: Error | null = null;
  lang = '';
  interimResults = false;
  continuous = true;
  maxAlternatives = 0;
  onresult: ((e: RecognitionResultEvent) => void) | null = null;
  onerror: ((e: { error?: string }) => void) | null = null;
  onend: (() => void) | null = null;
  started = false;
  aborted = false;
  constructor() {
    FakeRecognition.last = this;
  }
  start() {
    if (FakeRecognition.failStart) throw FakeRecognition.failStart;
    this.started = true;
  }
  stop() {}
  abort() {
    this.aborted = true;
  }
  // Results as [transcript, final] pairs, the event's changed ones from `from`.
  result(from: number, results: [string, boolean][]) {
    const list = results.map(([t, isFinal]) => Object.assign([{ transcript: t }], { isFinal }));
    this.onresult?.({ resultIndex: from, results: list });
  }
}

function log() {
  const events: string[] = [];
  return {
    events,
    handlers: {
      onPartial: (t: string) => events.push(`partial:${t}`),
      onFinal: (t: string) => events.push(`final:${t}`),
      onError: (c: string) => events.push(`error:${c}`),
      onEnd: () => events.push('end'),
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  FakeRecognition.failStart = null;
  delete (window as unknown as Record<string, unknown>).__LYRVAN_MOBILE__;
});

describe('SpeechRecognizer', () => {
  it('reports "unsupported" where the web view has no recogniser', () => {
    expect(hasSpeechRecognition()).toBe(false);
    const r = new SpeechRecognizer();
    const { events, handlers } = log();
    expect(r.start(handlers)).toBe(false);
    expect(r.listening).toBe(false);
    expect(events).toEqual(['error:unsupported']);
  });

  it('sets one-shot interim recognition and reports partial, final and end in order', () => {
    vi.stubGlobal('webkitSpeechRecognition', FakeRecognition);
    vi.stubGlobal('navigator', { language: 'fr-FR' });
    const r = new SpeechRecognizer();
    const { events, handlers } = log();
    expect(r.start(handlers)).toBe(true);
    const rec = FakeRecognition.last!;
    expect([rec.lang, rec.interimResults, rec.continuous, rec.maxAlternatives, rec.started]).toEqual(['fr-FR', true, false, 1, true]);
    expect(r.listening).toBe(true);
    rec.result(0, [[' hello wor', false]]);
    rec.result(0, [['hello world ', true], [' and', false]]);
    rec.result(1, [['hello world ', true], ['and more', true]]);
    rec.onend!();
    expect(events).toEqual([
      'partial:hello wor',
      'partial:and', 'partial:hello world',
      'partial:hello world and more',
      'final:hello world and more', 'end',
    ]);
    expect(r.listening).toBe(false);
  });

  it('stays silent on "no-speech" and "aborted", reports other errors, ends without a final text', () => {
    vi.stubGlobal('SpeechRecognition', FakeRecognition);
    const r = new SpeechRecognizer();
    const { events, handlers } = log();
    r.start(handlers);
    const rec = FakeRecognition.last!;
    rec.onerror!({ error: 'no-speech' });
    rec.onerror!({ error: 'aborted' });
    rec.onerror!({ error: 'not-allowed' });
    rec.onerror!({});
    rec.onend!();
    expect(events).toEqual(['error:not-allowed', 'error:error', 'end']);
  });

  it('clears listening at abort; the end event that follows still delivers what was heard', () => {
    vi.stubGlobal('SpeechRecognition', FakeRecognition);
    const r = new SpeechRecognizer();
    const { events, handlers } = log();
    r.start(handlers);
    const rec = FakeRecognition.last!;
    rec.result(0, [['heard this', true]]);
    r.abort();
    expect(r.listening).toBe(false);
    expect(rec.aborted).toBe(true);
    rec.onend!();
    expect(events).toEqual(['partial:heard this', 'final:heard this', 'end']);
  });

  it('reports a recogniser that throws on start and answers false', () => {
    vi.stubGlobal('SpeechRecognition', FakeRecognition);
    FakeRecognition.failStart = new Error('busy');
    const r = new SpeechRecognizer();
    const { events, handlers } = log();
    expect(r.start(handlers)).toBe(false);
    expect(r.listening).toBe(false);
    expect(events).toEqual(['error:busy']);
  });
});

describe('spoken text', () => {
  it.each([
    ['## Plan for today\n- **Ship** the [release notes](https://x.test/notes)', 'Plan for today Ship the release notes'],
    ['```ts\nconst a = 1;\n```', 'code block'],
    ['Run `npm test` ![chart](vault://c.png) > quoted ~~old~~ _it_', 'Run npm test quoted old it'],
    ['• one\n  - two\n\n\nthree', 'one two three'],
  ])('%j is spoken as %j', (md, spoken) => {
    expect(spokenText(md)).toBe(spoken);
  });
});

describe('speak', () => {
  class FakeUtterance {
    lang = '';
    rate = 0;
    pitch = 0;
    onstart: (() => void) | null = null;
    onboundary: (() => void) | null = null;
    onend: (() => void) | null = null;
    onerror: (() => void) | null = null;
    constructor(public text: string) {}
  }
  function synth() {
    const spoken: FakeUtterance[] = [];
    const s = { cancel: vi.fn(), speak: vi.fn((u: FakeUtterance) => spoken.push(u)) };
    vi.stubGlobal('speechSynthesis', s);
    vi.stubGlobal('SpeechSynthesisUtterance', FakeUtterance);
    return { s, spoken };
  }

  it.each([[3, 2], [0, 1], [undefined, 1], [0.2, 0.5], [-1, 1], [1.25, 1.25]])('rate %s speaks at %s', (rate, at) => {
    const { spoken } = synth();
    speak('hello', { rate });
    expect(spoken[0].rate).toBe(at);
    expect(spoken[0].pitch).toBe(1);
  });

  it('cancels what runs, then speaks plain text and ends once through end or error', () => {
    const { s, spoken } = synth();
    const onEnd = vi.fn();
    const onStart = vi.fn();
    speak('**Bold** move', { onEnd, onStart });
    expect(s.cancel).toHaveBeenCalledBefore(s.speak);
    expect(spoken[0].text).toBe('Bold move');
    spoken[0].onstart!();
    spoken[0].onerror!();
    spoken[0].onend!();
    expect(onStart).toHaveBeenCalledTimes(1);
    expect(onEnd).toHaveBeenCalledTimes(1);
  });

  it('ends at once without synthesis, for empty text, and when speaking throws', () => {
    const onEnd = vi.fn();
    speak('hello', { onEnd });
    const { s } = synth();
    speak('**  **', { onEnd });
    expect(s.speak).not.toHaveBeenCalled();
    s.speak.mockImplementation(() => {
      throw new Error('synth down');
    });
    speak('hello', { onEnd });
    expect(onEnd).toHaveBeenCalledTimes(3);
    s.cancel.mockImplementation(() => {
      throw new Error('x');
    });
    expect(() => stopSpeaking()).not.toThrow();
  });
});

describe('native recognition', () => {
  function plugin(over: Partial<NativeSpeechPlugin>): NativeSpeechPlugin {
    return {
      available: async () => ({ available: true }),
      checkPermissions: async () => ({ speechRecognition: 'granted' }),
      requestPermissions: async () => ({ speechRecognition: 'denied' }),
      start: async () => ({ matches: ['first', 'second'] }),
      ...over,
    };
  }
  function shell(p: NativeSpeechPlugin | null, native = true) {
    (window as unknown as Record<string, unknown>).__LYRVAN_MOBILE__ = {
      isNativePlatform: () => native,
      speechRecognition: async () => p,
    };
  }

  it('is the empty result outside the mobile shell', async () => {
    expect(isNativeApp()).toBe(false);
    expect(await recognizeOnceNative()).toEqual({});
  });

  it.each([
    ['no plug-in', null, { unavailable: true }],
    ['not available', plugin({ available: async () => ({ available: false }) }), { unavailable: true }],
    ['availability throws', plugin({ available: async () => { throw new Error('x'); } }), { unavailable: true }],
    ['permission refused', plugin({ checkPermissions: async () => ({ speechRecognition: 'prompt' }) }), { denied: true }],
    ['permission granted on asking', plugin({
      checkPermissions: async () => ({ speechRecognition: 'prompt' }),
      requestPermissions: async () => ({ speechRecognition: 'limited' }),
    }), { text: 'first' }],
    ['nothing heard', plugin({ start: async () => ({ matches: [] }) }), { text: '' }],
    ['start throws', plugin({ start: async () => { throw new Error('x'); } }), {}],
  ])('%s', async (_, p, expected) => {
    shell(p);
    expect(isNativeApp()).toBe(true);
    expect(await recognizeOnceNative()).toEqual(expected);
  });

  it('asks for one result in the browser language with no partial results or pop-up', async () => {
    vi.stubGlobal('navigator', { language: '' });
    const start = vi.fn(async () => ({ matches: ['x'] }));
    shell(plugin({ start }));
    await recognizeOnceNative();
    expect(start).toHaveBeenCalledWith({ language: 'en-US', maxResults: 1, partialResults: false, popup: false });
  });
});
