// Fakes of the browser's speech and audio services for the browser tests:
// speech recognition (the test hands it partial and final results, errors and
// the end), speech synthesis (records each text and rate, fires word
// boundaries and the end when the test says), the microphone
// (getUserMedia, optionally held until the test lets it answer, or refused;
// records each track it stops) and the audio context (analysers with a
// level the test sets; records closes).
//
//   const page = await openWorkspace(rig, { init: speechFakes });
//   const voice = speech(page);
//   await voice.hear([['what is', false]]);  await voice.hear([['what is due', true]]);  await voice.end();
//   (await voice.state()).synthesis.spoken   // [{ text, rate }]
//
// Everything is installed in every document of the page before its own
// script; what a test changes (held or refused microphone, a missing
// recogniser) applies from then on. With Chromium's fake capture devices a
// test installs the recogniser alone (installRecognitionFake), so the real
// microphone stream and audio graph run.
import type { BrowserContext, Page } from 'playwright-core';

export interface SpeechFakeState {
  recognition: { starts: number; stops: number; aborts: number; lang: string; interim: boolean; running: boolean };
  synthesis: { spoken: Array<{ text: string; rate: number }>; cancels: number; speaking: boolean };
  media: { requests: number; held: number; stoppedTracks: number; liveTracks: number };
  audio: { contexts: number; closed: number; analysers: Array<{ fftSize: number; smoothing: number }> };
}

/**
 * The init script: installs the fakes in the top document (pass it as is to
 * addInitScript); with `{ recognitionOnly: true }` only speech recognition.
 */
export function speechFakes(options?: { recognitionOnly?: boolean }): void {
  if (window !== window.top) return;
  type Handler<E> = ((e: E) => void) | null;
  interface Rec {
    lang: string;
    interimResults: boolean;
    onresult: Handler<unknown>;
    onerror: Handler<unknown>;
    onend: (() => void) | null;
  }
  interface Utterance {
    text: string;
    rate: number;
    onstart: (() => void) | null;
    onend: (() => void) | null;
    onerror: Handler<unknown>;
    onboundary: Handler<unknown>;
  }
  const S = {
    rec: { starts: 0, stops: 0, aborts: 0, current: null as Rec | null, running: false },
    synth: { spoken: [] as Array<{ text: string; rate: number }>, cancels: 0, current: null as Utterance | null },
    media: { requests: 0, hold: false, deny: '' as string, pending: [] as Array<() => void>, stopped: 0, live: 0 },
    audio: { contexts: 0, closed: 0, analysers: [] as Array<{ fftSize: number; smoothingTimeConstant: number }>, level: 0 },
  };
  const w = window as unknown as Record<string, unknown>;
  w.__speechFakes = S;

  class FakeRecognition implements Rec {
    lang = '';
    interimResults = false;
    continuous = false;
    maxAlternatives = 1;
    onresult: Handler<unknown> = null;
    onerror: Handler<unknown> = null;
    onend: (() => void) | null = null;
    private live = false;
    start() {
      S.rec.starts++;
      S.rec.current = this;
      S.rec.running = true;
      this.live = true;
    }
    stop() {
      S.rec.stops++;
    }
    /**
     * As browsers do: "aborted", then the end, after the caller has returned
     * (once per run; a microtask, so a page clock the test holds does not hold it).
     */
    abort() {
      S.rec.aborts++;
      if (!this.live) return;
      this.live = false;
      queueMicrotask(() => {
        if (S.rec.current === this) S.rec.running = false;
        this.onerror?.({ error: 'aborted' });
        this.onend?.();
      });
    }
    /** The end of the run, as the test's end() gives it. */
    finish() {
      this.live = false;
      this.onend?.();
    }
  }
  w.SpeechRecognition = FakeRecognition;
  w.webkitSpeechRecognition = FakeRecognition;
  if (options?.recognitionOnly) return;

  class FakeUtterance implements Utterance {
    text: string;
    lang = '';
    rate = 1;
    pitch = 1;
    onstart: (() => void) | null = null;
    onend: (() => void) | null = null;
    onerror: Handler<unknown> = null;
    onboundary: Handler<unknown> = null;
    constructor(text: string) {
      this.text = text;
    }
  }
  w.SpeechSynthesisUtterance = FakeUtterance;
  Object.defineProperty(window, 'speechSynthesis', {
    configurable: true,
    value: {
      get speaking() {
        return S.synth.current !== null;
      },
      speak(u: Utterance) {
        S.synth.spoken.push({ text: u.text, rate: u.rate });
        S.synth.current = u;
        u.onstart?.();
      },
      cancel() {
        S.synth.cancels++;
        const u = S.synth.current;
        S.synth.current = null;
        if (u) queueMicrotask(() => u.onerror?.({ error: 'interrupted' }));
      },
      getVoices: () => [],
    },
  });

  const makeStream = () => {
    S.media.live++;
    let live = true;
    const track = {
      kind: 'audio',
      get readyState() {
        return live ? 'live' : 'ended';
      },
      stop() {
        if (!live) return;
        live = false;
        S.media.live--;
        S.media.stopped++;
      },
    };
    return { id: 'fake-stream', active: true, getTracks: () => [track], getAudioTracks: () => [track] };
  };
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: {
      getUserMedia: () => {
        S.media.requests++;
        if (S.media.deny) return Promise.reject(new DOMException('The microphone was refused.', S.media.deny));
        if (S.media.hold) return new Promise((resolve) => S.media.pending.push(() => resolve(makeStream())));
        return Promise.resolve(makeStream());
      },
    },
  });

  class FakeAudioContext {
    state = 'running';
    constructor() {
      S.audio.contexts++;
    }
    createAnalyser() {
      const analyser = {
        fftSize: 2048,
        smoothingTimeConstant: 0.8,
        get frequencyBinCount() {
          return this.fftSize / 2;
        },
        getByteFrequencyData(a: Uint8Array) {
          a.fill(S.audio.level);
        },
        connect() {},
        disconnect() {},
      };
      S.audio.analysers.push(analyser);
      return analyser;
    }
    createMediaStreamSource() {
      return { connect() {}, disconnect() {} };
    }
    close() {
      if (this.state !== 'closed') S.audio.closed++;
      this.state = 'closed';
      return Promise.resolve();
    }
  }
  w.AudioContext = FakeAudioContext;
  w.webkitAudioContext = FakeAudioContext;
}

type Fakes = {
  rec: { current: { onresult: ((e: unknown) => void) | null; onerror: ((e: unknown) => void) | null; finish(): void; lang: string; interimResults: boolean } | null; running: boolean; starts: number; stops: number; aborts: number };
  synth: { current: { onend: (() => void) | null; onboundary: ((e: unknown) => void) | null } | null; spoken: Array<{ text: string; rate: number }>; cancels: number };
  media: { hold: boolean; deny: string; pending: Array<() => void>; requests: number; stopped: number; live: number };
  audio: { contexts: number; closed: number; level: number; analysers: Array<{ fftSize: number; smoothingTimeConstant: number }> };
};

/** Installs the recognition fake alone in every page of the context (for Chromium's fake capture devices). */
export async function installRecognitionFake(target: Page | BrowserContext): Promise<void> {
  await target.addInitScript(speechFakes, { recognitionOnly: true });
}

/** Drives the fakes of a page that runs `speechFakes`. */
export function speech(page: Page) {
  const run = <A, R>(fn: (s: Fakes, arg: A) => R, arg?: A): Promise<R> =>
    page.evaluate(
      ([source, a]) => {
        const s = (window as unknown as { __speechFakes: Fakes }).__speechFakes;
        return new Function('s', 'a', `return (${source})(s, a);`)(s, a);
      },
      [fn.toString(), arg ?? null] as const,
    ) as Promise<R>;
  return {
    /** One result event of the current recognition: [transcript, isFinal] per result. */
    hear: (results: Array<[string, boolean]>) =>
      run((s, r: Array<[string, boolean]>) => {
        s.rec.current?.onresult?.({ resultIndex: 0, results: r.map(([t, f]) => Object.assign([{ transcript: t }], { isFinal: f })) });
      }, results),
    /** A recognition error event, as the platform names it. */
    error: (code: string) => run((s, c: string) => s.rec.current?.onerror?.({ error: c }), code),
    /** The end of the current recognition run. */
    end: () =>
      run((s) => {
        s.rec.running = false;
        s.rec.current?.finish();
      }),
    /** One final result and the end of the run, in one go. */
    say: (transcript: string) =>
      run((s, t: string) => {
        s.rec.current?.onresult?.({ resultIndex: 0, results: [Object.assign([{ transcript: t }], { isFinal: true })] });
        s.rec.running = false;
        s.rec.current?.finish();
      }, transcript),
    /** A word boundary of what is being spoken. */
    boundary: () => run((s) => s.synth.current?.onboundary?.({ name: 'word' })),
    /** The end of what is being spoken. */
    finishSpeaking: () =>
      run((s) => {
        const u = s.synth.current;
        s.synth.current = null;
        u?.onend?.();
      }),
    /** Later microphone requests wait until releaseMicrophone. */
    holdMicrophone: () => run((s) => void (s.media.hold = true)),
    releaseMicrophone: () =>
      run((s) => {
        s.media.hold = false;
        for (const answer of s.media.pending.splice(0)) answer();
      }),
    /** Later microphone requests are refused with this error name ("" lets them through again). */
    refuseMicrophone: (name: string) => run((s, n: string) => void (s.media.deny = n), name),
    /** The microphone's level (0-255 in every frequency bin). */
    setLevel: (level: number) => run((s, l: number) => void (s.audio.level = l), level),
    /** Takes speech recognition away, as in a web view without it. */
    removeRecognition: () =>
      page.evaluate(() => {
        const w = window as unknown as Record<string, unknown>;
        delete w.SpeechRecognition;
        delete w.webkitSpeechRecognition;
      }),
    state: (): Promise<SpeechFakeState> =>
      run((s) => ({
        recognition: { starts: s.rec.starts, stops: s.rec.stops, aborts: s.rec.aborts, lang: s.rec.current?.lang ?? '', interim: !!s.rec.current?.interimResults, running: s.rec.running },
        synthesis: { spoken: s.synth.spoken.slice(), cancels: s.synth.cancels, speaking: s.synth.current !== null },
        media: { requests: s.media.requests, held: s.media.pending.length, stoppedTracks: s.media.stopped, liveTracks: s.media.live },
        audio: { contexts: s.audio.contexts, closed: s.audio.closed, analysers: s.audio.analysers.map((a) => ({ fftSize: a.fftSize, smoothing: a.smoothingTimeConstant })) },
      })),
  };
}
