// The engine under fake timers, with the page's own SpeechRecognizer over a
// fake recognition interface that the test scripts: results, errors, the end
// of a run, and an abort that reports "aborted" and the end a moment later,
// as browsers do.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NativeRecognition, RecognitionHandlers } from '../foundation/speech';
import {
  NO_NATIVE_RECOGNITION_TEXT,
  NO_RECOGNITION_TEXT,
  PERMISSION_DENIED_TEXT,
  SpeechCapture,
  type CaptureDeps,
  type CaptureState,
} from './capture-engine';
import type { TranscriptSegment } from './client';

class FakeRecognition {
  static runs: FakeRecognition[] = [];
  lang = '';
  interimResults = false;
  continuous = true;
  maxAlternatives = 0;
  aborted = false;
  onresult: ((e: unknown) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  onend: (() => void) | null = null;
  start() {
    FakeRecognition.runs.push(this);
  }
  stop() {}
  abort() {
    this.aborted = true;
    queueMicrotask(() => {
      this.onerror?.({ error: 'aborted' });
      this.onend?.();
    });
  }
  hear(text: string, isFinal: boolean) {
    this.onresult?.({ resultIndex: 0, results: [Object.assign([{ transcript: text }], { isFinal })] });
  }
  fail(code: string) {
    this.onerror?.({ error: code });
    this.onend?.();
  }
  end() {
    this.onend?.();
  }
}

const T0 = Date.UTC(2025, 2, 4, 15, 0, 0);
const runs = () => FakeRecognition.runs;
const lastRun = () => FakeRecognition.runs[FakeRecognition.runs.length - 1];
const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

let states: CaptureState[];
let errors: string[];
let finals: TranscriptSegment[];
let partials: string[];
let posted: Array<{ id: string; segments: TranscriptSegment[] }>;

function capture(deps: CaptureDeps = {}): SpeechCapture {
  return new SpeechCapture(
    'mtg 1',
    {
      onState: (s) => states.push(s),
      onError: (m) => errors.push(m),
      onFinal: (seg) => finals.push(seg),
      onPartial: (t) => partials.push(t),
    },
    {
      appendTranscript: async (id, segments) => {
        posted.push({ id, segments });
      },
      ...deps,
    },
  );
}

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
  vi.stubGlobal('SpeechRecognition', FakeRecognition);
  FakeRecognition.runs = [];
  states = [];
  errors = [];
  finals = [];
  partials = [];
  posted = [];
});

afterEach(() => {
  // Over every scripted run, no state is reported twice in a row.
  states.forEach((s, i) => expect(s, `state ${i}`).not.toBe(states[i - 1]));
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('recognition runs', () => {
  it('passes running text on, posts the final text with the speaker and offset, and starts the next run 300 ms after the end', async () => {
    const cap = capture();
    cap.start();
    expect(states).toEqual(['listening']);
    expect([lastRun().interimResults, lastRun().continuous, lastRun().maxAlternatives]).toEqual([true, false, 1]);
    vi.advanceTimersByTime(4_000);
    lastRun().hear('ship it', false);
    lastRun().hear(' ship it on Friday ', true);
    lastRun().end();
    await flush();
    expect(partials).toEqual(['ship it', 'ship it on Friday']);
    expect(finals).toEqual([{ speaker: 'Me', text: 'ship it on Friday', ts: 4_000 }]);
    expect(posted).toEqual([{ id: 'mtg 1', segments: [{ speaker: 'Me', text: 'ship it on Friday', ts: 4_000 }] }]);
    vi.advanceTimersByTime(299);
    expect(runs()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(runs()).toHaveLength(2);
    cap.stop();
  });

  it('restarts after "no-speech" in 300 ms with no state report and no error', () => {
    const cap = capture();
    cap.start();
    lastRun().fail('no-speech');
    vi.advanceTimersByTime(299);
    expect(runs()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(runs()).toHaveLength(2);
    expect(states).toEqual(['listening']);
    expect(errors).toEqual([]);
    cap.stop();
  });

  it('reconnects after "network": "reconnecting", then "listening" and a new run 800 ms later, without limit', () => {
    const cap = capture();
    cap.start();
    for (let round = 0; round < 3; round++) {
      lastRun().fail('network');
      expect(states.at(-1)).toBe('reconnecting');
      vi.advanceTimersByTime(799);
      expect(runs()).toHaveLength(round + 1);
      vi.advanceTimersByTime(1);
      expect(states.at(-1)).toBe('listening');
      expect(runs()).toHaveLength(round + 2);
    }
    expect(errors).toEqual([]);
    cap.stop();
  });

  it('makes no segment of a whitespace-only final, which leaves the silence clock running', async () => {
    const cap = capture();
    cap.start();
    vi.advanceTimersByTime(15_000);
    lastRun().hear('   ', true);
    lastRun().end();
    await flush();
    expect(finals).toEqual([]);
    expect(posted).toEqual([]);
    vi.advanceTimersByTime(5_000);
    expect(states).toEqual(['listening', 'no-audio']);
    cap.stop();
  });

  it('posts a segment and goes on listening when the view\'s onFinal throws', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const cap = new SpeechCapture('mtg 1', { onFinal: () => { throw new Error('view gone'); } }, {
      appendTranscript: async (id, segments) => void posted.push({ id, segments }),
    });
    cap.start();
    lastRun().hear('still here', true);
    lastRun().end();
    await flush();
    expect(posted.map((p) => p.segments[0].text)).toEqual(['still here']);
    vi.advanceTimersByTime(300);
    expect(runs()).toHaveLength(2);
    expect(error).toHaveBeenCalledTimes(1);
    cap.stop();
    error.mockRestore();
  });

  it('labels a late final with the speaker set before it arrived', async () => {
    const cap = capture();
    cap.setSpeaker('  ');
    cap.start();
    lastRun().hear('we agreed', true);
    cap.setSpeaker(' Them ');
    lastRun().end();
    await flush();
    expect(finals.map((s) => s.speaker)).toEqual(['Them']);
    cap.stop();
  });

  it('drops what a run paused mid-phrase finalises afterwards: no segment, no post', async () => {
    const cap = capture();
    cap.start();
    lastRun().hear('half a sen', false);
    lastRun().hear('half a sentence', true);
    const run = lastRun();
    cap.pause();
    expect(run.aborted).toBe(true);
    await flush();
    vi.advanceTimersByTime(5_000);
    expect(finals).toEqual([]);
    expect(posted).toEqual([]);
    expect(runs()).toHaveLength(1);
    expect(states).toEqual(['listening', 'paused']);
    cap.resume();
    expect(runs()).toHaveLength(2);
    cap.stop();
  });
});

describe('silence', () => {
  it('hints "no-audio" once after 20 s without a segment; the next segment clears it', async () => {
    const cap = capture();
    cap.start();
    vi.advanceTimersByTime(19_999);
    expect(states).toEqual(['listening']);
    vi.advanceTimersByTime(1);
    expect(states).toEqual(['listening', 'no-audio']);
    vi.advanceTimersByTime(30_000);
    lastRun().fail('network');
    vi.advanceTimersByTime(800);
    vi.advanceTimersByTime(30_000);
    // A reconnect shows "listening" again, but the hint is not given twice.
    expect(states).toEqual(['listening', 'no-audio', 'reconnecting', 'listening']);
    lastRun().hear('hello', true);
    lastRun().end();
    await flush();
    expect(finals).toHaveLength(1);
    // The watch ticks each second from the start, so the hint comes at the first tick 20 s after the segment.
    vi.advanceTimersByTime(19_000);
    expect(states.at(-1)).toBe('listening');
    vi.advanceTimersByTime(1_000);
    expect(states.at(-1)).toBe('listening');
    vi.advanceTimersByTime(1_000);
    expect(states.at(-1)).toBe('no-audio');
    lastRun().hear('again', true);
    lastRun().end();
    await flush();
    expect(states.at(-1)).toBe('listening');
    cap.stop();
  });

  it('stops by itself after 15 minutes without a segment, and cannot be resumed then', () => {
    const cap = capture();
    cap.start();
    vi.advanceTimersByTime(899_000);
    expect(states).toEqual(['listening', 'no-audio']);
    vi.advanceTimersByTime(1_000);
    expect(states).toEqual(['listening', 'no-audio', 'idle']);
    expect(cap.elapsedMs).toBe(900_000);
    const started = runs().length;
    cap.resume();
    vi.advanceTimersByTime(5_000);
    expect(cap.state).toBe('idle');
    expect(runs()).toHaveLength(started);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('time', () => {
  it('counts offsets from the first start with pauses included, and a start after a stop continues the clock', async () => {
    const cap = capture();
    expect(cap.elapsedMs).toBe(0);
    cap.start();
    vi.advanceTimersByTime(5_000);
    lastRun().hear('one', true);
    lastRun().end();
    await flush();
    cap.pause();
    vi.advanceTimersByTime(10_000);
    cap.resume();
    vi.advanceTimersByTime(1_000);
    lastRun().hear('two', true);
    lastRun().end();
    await flush();
    expect(cap.elapsedMs).toBe(16_000);
    cap.stop();
    vi.advanceTimersByTime(5_000);
    expect(cap.elapsedMs).toBe(16_000);
    cap.start();
    vi.advanceTimersByTime(1_000);
    expect(cap.elapsedMs).toBe(22_000);
    lastRun().hear('three', true);
    lastRun().end();
    await flush();
    expect(finals.map((s) => s.ts)).toEqual([5_000, 16_000, 22_000]);
    cap.stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('errors', () => {
  it('ends on a refused permission with the exact text; pause does nothing then and resume listens again', () => {
    const cap = capture();
    cap.start();
    lastRun().fail('not-allowed');
    expect(errors).toEqual([PERMISSION_DENIED_TEXT]);
    expect(states).toEqual(['listening', 'error']);
    expect(vi.getTimerCount()).toBe(0);
    cap.pause();
    expect(cap.state).toBe('error');
    cap.resume();
    expect(states).toEqual(['listening', 'error', 'listening']);
    expect(runs()).toHaveLength(2);
    cap.stop();
  });

  const endings: Array<[string, CaptureDeps, () => void, string]> = [
    ['no recogniser at all', { hasSpeechRecognition: () => false }, () => {}, NO_RECOGNITION_TEXT],
    ['"service-not-allowed"', {}, () => lastRun().fail('service-not-allowed'), PERMISSION_DENIED_TEXT],
    ['"unsupported" outside a native app', {}, () => lastRun().fail('unsupported'), NO_RECOGNITION_TEXT],
    ['a recogniser that names itself unavailable', {}, () => lastRun().fail('Speech-Unavailable'), NO_RECOGNITION_TEXT],
  ];
  it.each(endings)('ends with an error for %s', (_name, deps, act, text) => {
    const cap = capture(deps);
    cap.start();
    act();
    expect(errors).toEqual([text]);
    expect(cap.state).toBe('error');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('reconnects after an exception thrown by the recogniser\'s start', () => {
    const cap = capture({
      createRecognizer: () => ({
        start: (h: RecognitionHandlers) => {
          h.onError?.('InvalidStateError: already started');
          return false;
        },
        abort: () => {},
      }),
    });
    cap.start();
    expect(states).toEqual(['listening', 'reconnecting']);
    cap.stop();
  });
});

describe('native recognition', () => {
  it('switches to the native loop when the web recogniser is unsupported inside the app, then ends on its denial', async () => {
    const native = vi.fn<() => Promise<NativeRecognition>>()
      .mockResolvedValueOnce({ text: '  first words ' })
      .mockRejectedValueOnce(new Error('plugin crashed'))
      .mockResolvedValueOnce({ text: '   ' })
      .mockResolvedValueOnce({ denied: true });
    let inApp = false;
    const cap = capture({ isNativeApp: () => inApp, recognizeOnceNative: native });
    cap.start();
    inApp = true;
    lastRun().fail('unsupported');
    expect(states).toEqual(['listening', 'reconnecting']);
    vi.advanceTimersByTime(800);
    expect(states.at(-1)).toBe('listening');
    await flush();
    expect(finals.map((s) => s.text)).toEqual(['first words']);
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(300);
      await flush();
    }
    expect(native).toHaveBeenCalledTimes(4);
    expect(finals).toHaveLength(1);
    expect(errors).toEqual([PERMISSION_DENIED_TEXT]);
    expect(cap.state).toBe('error');
    expect(runs()).toHaveLength(1);
  });

  it('ends the native loop on an unavailable recogniser, and a pause ends it between recognitions', async () => {
    const unavailable = capture({ isNativeApp: () => true, recognizeOnceNative: async () => ({ unavailable: true }) });
    unavailable.start();
    await flush();
    expect(errors).toEqual([NO_NATIVE_RECOGNITION_TEXT]);

    let calls = 0;
    const cap = capture({ isNativeApp: () => true, recognizeOnceNative: async () => (calls++, { text: '' }) });
    cap.start();
    await flush();
    expect(calls).toBe(1);
    cap.pause();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(calls).toBe(1);
    expect(runs()).toHaveLength(0);
  });
});
