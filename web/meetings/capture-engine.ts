// Live capture of a meeting. `SpeechCapture` keeps speech recognition running
// for as long as the meeting lasts: it starts a new one-shot recognition run
// after each one ends, reconnects after errors, watches for silence and posts
// every final piece of text at once, tagged with the current speaker and its
// offset from the first start. `AudioCapture` takes the microphone and, in the
// "dual" mode, the computer's own audio through display capture, mixes them
// for the level meter and owns the `SpeechCapture`.
//
// Recognition hears the default microphone by itself (the recognition
// interface takes no stream); the mix feeds only the level. Audio never
// leaves the page: only recognised text is posted.
//
// Every start, pause, resume, stop and error moves a generation counter on;
// each callback, timer and native loop carries the generation it was made in
// and does nothing once it has moved, so a late event of an aborted run can
// neither restart capture nor add a segment.

import {
  SpeechRecognizer,
  hasSpeechRecognition as webHasRecognition,
  isNativeApp as shellIsNative,
  recognizeOnceNative as shellRecognizeOnce,
  type NativeRecognition,
  type RecognitionHandlers,
} from '../foundation/speech';
import { appendTranscript as postTranscript, type TranscriptSegment } from './client';
import { uploadSegment, type SendSegments } from './transcript-uploads';

export type CaptureState = 'idle' | 'listening' | 'paused' | 'reconnecting' | 'no-audio' | 'error';
/** "dual": microphone and system audio; anything else is the microphone alone. */
export type CaptureMode = 'dual' | 'mic';

export interface CaptureCallbacks {
  onPartial?: (text: string) => void;
  /** A segment was made; it is posted right after. */
  onFinal?: (segment: TranscriptSegment) => void;
  /** The state changed (never twice to the same value). */
  onState?: (state: CaptureState) => void;
  /** Capture ended with an error; the state becomes "error" right after. */
  onError?: (message: string) => void;
}

/** What a recognition run needs of the recogniser (SpeechRecognizer). */
export interface Recognizer {
  start(handlers: RecognitionHandlers): boolean;
  abort(): void;
}

type TimerHandle = ReturnType<typeof setTimeout>;

/** What the engine takes from its surroundings; each default is the page's own. */
export interface CaptureDeps {
  now?: () => number;
  setTimeout?: (fn: () => void, ms: number) => TimerHandle;
  clearTimeout?: (handle: TimerHandle) => void;
  setInterval?: (fn: () => void, ms: number) => TimerHandle;
  clearInterval?: (handle: TimerHandle) => void;
  createRecognizer?: () => Recognizer;
  hasSpeechRecognition?: () => boolean;
  appendTranscript?: SendSegments;
  isNativeApp?: () => boolean;
  recognizeOnceNative?: () => Promise<NativeRecognition>;
}

export const RESTART_DELAY_MS = 300;
export const RECONNECT_DELAY_MS = 800;
export const SILENCE_TICK_MS = 1_000;
export const NO_AUDIO_HINT_MS = 20_000;
export const AUTO_STOP_MS = 900_000;
export const ANALYSER_FFT_SIZE = 256;

export const NO_RECOGNITION_TEXT = 'Speech recognition is unavailable in this browser.';
export const NO_NATIVE_RECOGNITION_TEXT = 'Speech recognition is unavailable on this device.';
export const PERMISSION_DENIED_TEXT = 'Microphone permission was denied. Enable mic access to capture the meeting.';
export const MIC_DENIED_TEXT = 'Microphone access was blocked. Enable the microphone to capture the meeting.';

export type CaptureFault = 'mic-denied';

const FAULT_TEXTS: Record<CaptureFault, string> = { 'mic-denied': MIC_DENIED_TEXT };

export class DesktopCaptureError extends Error {
  readonly fault: CaptureFault;
  constructor(fault: CaptureFault) {
    super(FAULT_TEXTS[fault]);
    this.name = 'DesktopCaptureError';
    this.fault = fault;
  }
}

interface Runtime {
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => TimerHandle;
  clearTimeout: (handle: TimerHandle) => void;
  setInterval: (fn: () => void, ms: number) => TimerHandle;
  clearInterval: (handle: TimerHandle) => void;
  createRecognizer: () => Recognizer;
  hasSpeechRecognition: () => boolean;
  send: SendSegments;
  isNativeApp: () => boolean;
  recognizeOnceNative: () => Promise<NativeRecognition>;
}

// Defaults are looked up at each call, so fake timers installed later still apply.
function runtimeOf(deps: CaptureDeps): Runtime {
  return {
    now: deps.now ?? (() => Date.now()),
    setTimeout: deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms)),
    clearTimeout: deps.clearTimeout ?? ((h) => clearTimeout(h)),
    setInterval: deps.setInterval ?? ((fn, ms) => setInterval(fn, ms)),
    clearInterval: deps.clearInterval ?? ((h) => clearInterval(h)),
    createRecognizer: deps.createRecognizer ?? (() => new SpeechRecognizer()),
    hasSpeechRecognition: deps.hasSpeechRecognition ?? webHasRecognition,
    send: deps.appendTranscript ?? postTranscript,
    isNativeApp: deps.isNativeApp ?? shellIsNative,
    recognizeOnceNative: deps.recognizeOnceNative ?? shellRecognizeOnce,
  };
}

function isDenial(code: string): boolean {
  return code.includes('not-allowed') || code.includes('service-not-allowed') || code.includes('denied');
}

export class SpeechCapture {
  readonly meetingId: string;
  cb: CaptureCallbacks;
  private readonly rt: Runtime;
  private rec: Recognizer | null = null;
  private current: CaptureState = 'idle';
  private active = false;
  private native = false;
  private gen = 0;
  private started = false;
  private startedAt = 0;
  private frozenElapsed = -1;
  private restartTimer: TimerHandle | null = null;
  private lastFinalAt = 0;
  private silenceTimer: TimerHandle | null = null;
  private hintShown = false;
  private speaker = 'Me';

  constructor(meetingId: string, cb: CaptureCallbacks = {}, deps: CaptureDeps = {}) {
    this.meetingId = meetingId;
    this.cb = cb;
    this.rt = runtimeOf(deps);
  }

  get state(): CaptureState {
    return this.current;
  }

  /** Milliseconds since the first start, pauses included; fixed by `stop`. */
  get elapsedMs(): number {
    if (this.frozenElapsed >= 0) return this.frozenElapsed;
    return this.started ? this.rt.now() - this.startedAt : 0;
  }

  setSpeaker(label: string): void {
    const trimmed = String(label ?? '').trim();
    if (trimmed) this.speaker = trimmed;
  }

  start(): void {
    if (this.active) return;
    const now = this.rt.now();
    this.active = true;
    this.frozenElapsed = -1;
    if (!this.started) {
      this.started = true;
      this.startedAt = now;
    }
    this.lastFinalAt = now;
    this.hintShown = false;
    this.native = this.rt.isNativeApp();
    if (!this.native && !this.rt.hasSpeechRecognition()) {
      this.fatal(NO_RECOGNITION_TEXT);
      return;
    }
    this.startSilenceWatch();
    this.setState('listening');
    this.run(++this.gen);
  }

  pause(): void {
    if (this.current === 'paused' || !this.active) return;
    this.halt();
    this.setState('paused');
  }

  resume(): void {
    if (this.active || this.current === 'idle') return;
    this.active = true;
    this.lastFinalAt = this.rt.now();
    this.hintShown = false;
    this.startSilenceWatch();
    this.setState('listening');
    this.run(++this.gen);
  }

  stop(): void {
    this.halt();
    if (this.frozenElapsed < 0) this.frozenElapsed = this.started ? this.rt.now() - this.startedAt : 0;
    this.setState('idle');
  }

  /** Ends capture with an error; `resume` may start it again. */
  private fatal(message: string): void {
    this.halt();
    this.cb.onError?.(message);
    this.setState('error');
  }

  /** What pause, stop and errors share: nothing of the current generation goes on. */
  private halt(): void {
    this.active = false;
    this.gen++;
    this.cancelRestart();
    this.silenceOff();
    const rec = this.rec;
    this.rec = null;
    try {
      rec?.abort();
    } catch {
      // An abort that fails leaves nothing to stop.
    }
  }

  private setState(next: CaptureState): void {
    if (next === this.current) return;
    this.current = next;
    this.cb.onState?.(next);
  }

  private live(g: number): boolean {
    return this.active && this.gen === g;
  }

  private run(g: number): void {
    if (this.native) void this.runNativeLoop(g);
    else this.runWebCycle(g);
  }

  private runWebCycle(g: number): void {
    if (!this.live(g)) return;
    const rec = this.rt.createRecognizer();
    this.rec = rec;
    let failed = false;
    rec.start({
      onPartial: (text) => {
        if (this.live(g)) this.cb.onPartial?.(text);
      },
      onFinal: (text) => {
        if (this.gen === g) this.emitFinal(text);
      },
      onError: (code) => {
        failed = true;
        if (this.gen === g) this.handleWebError(code, g);
      },
      onEnd: () => {
        if (!this.live(g) || failed) return;
        if (this.current !== 'listening' && this.current !== 'no-audio') this.setState('listening');
        this.scheduleRestart(g);
      },
    });
  }

  private handleWebError(code: string, g: number): void {
    const e = String(code ?? '').toLowerCase();
    if (isDenial(e)) {
      this.fatal(PERMISSION_DENIED_TEXT);
    } else if (e === 'unsupported' || e.includes('unavailable')) {
      if (this.rt.isNativeApp()) {
        this.native = true;
        this.reconnect(g);
      } else {
        this.fatal(NO_RECOGNITION_TEXT);
      }
    } else if (this.live(g)) {
      // Network, audio-capture and other failures, however many: only the silence watch ends such a capture.
      this.reconnect(g);
    }
  }

  private scheduleRestart(g: number): void {
    this.cancelRestart();
    this.restartTimer = this.rt.setTimeout(() => {
      this.restartTimer = null;
      if (this.live(g)) this.runWebCycle(g);
    }, RESTART_DELAY_MS);
  }

  private reconnect(g: number): void {
    if (!this.live(g)) return;
    this.setState('reconnecting');
    this.cancelRestart();
    this.restartTimer = this.rt.setTimeout(() => {
      this.restartTimer = null;
      if (!this.live(g)) return;
      this.setState('listening');
      this.run(g);
    }, RECONNECT_DELAY_MS);
  }

  private cancelRestart(): void {
    if (this.restartTimer !== null) {
      this.rt.clearTimeout(this.restartTimer);
      this.restartTimer = null;
    }
  }

  private async runNativeLoop(g: number): Promise<void> {
    while (this.live(g)) {
      let result: NativeRecognition;
      try {
        result = await this.rt.recognizeOnceNative();
      } catch {
        result = {};
      }
      if (!this.live(g)) return;
      if ('denied' in result && result.denied) {
        this.fatal(PERMISSION_DENIED_TEXT);
        return;
      }
      if ('unavailable' in result && result.unavailable) {
        this.fatal(NO_NATIVE_RECOGNITION_TEXT);
        return;
      }
      const text = 'text' in result && typeof result.text === 'string' ? result.text : '';
      if (text.trim()) this.emitFinal(text);
      // The pause between recognitions is the pending timer, so pause and stop cancel it.
      await new Promise<void>((resolve) => {
        this.cancelRestart();
        this.restartTimer = this.rt.setTimeout(() => {
          this.restartTimer = null;
          resolve();
        }, RESTART_DELAY_MS);
      });
    }
  }

  private emitFinal(text: string): void {
    const trimmed = String(text ?? '').trim();
    if (!trimmed) return;
    const now = this.rt.now();
    this.lastFinalAt = now;
    if (this.hintShown) {
      this.hintShown = false;
      if (this.active) this.setState('listening');
    }
    const segment: TranscriptSegment = { speaker: this.speaker, text: trimmed, ts: this.started ? Math.round(now - this.startedAt) : 0 };
    try {
      this.cb.onFinal?.(segment);
    } catch (err) {
      // A failing view must cost neither the segment its upload nor the capture its next run.
      console.error('capture onFinal failed:', err);
    }
    void uploadSegment(this.meetingId, segment, this.rt.send);
  }

  private startSilenceWatch(): void {
    this.silenceOff();
    this.silenceTimer = this.rt.setInterval(() => this.tickSilence(), SILENCE_TICK_MS);
  }

  private silenceOff(): void {
    if (this.silenceTimer !== null) {
      this.rt.clearInterval(this.silenceTimer);
      this.silenceTimer = null;
    }
  }

  private tickSilence(): void {
    if (!this.active) return;
    const quiet = this.rt.now() - this.lastFinalAt;
    if (quiet >= AUTO_STOP_MS) {
      this.setState('no-audio');
      this.stop();
    } else if (quiet >= NO_AUDIO_HINT_MS && !this.hintShown) {
      this.hintShown = true;
      if (this.current === 'listening') this.setState('no-audio');
    }
  }
}

/** What `AudioCapture` takes from the page besides the engine's own needs. */
export interface AudioDeps extends CaptureDeps {
  mediaDevices?: Pick<MediaDevices, 'getUserMedia'> & Partial<Pick<MediaDevices, 'getDisplayMedia'>>;
  AudioContext?: new () => AudioContext;
}

export interface AcquiredSources {
  mic: true;
  system: boolean;
}

function stopTracks(stream: MediaStream | null): void {
  if (!stream) return;
  for (const track of stream.getTracks()) {
    try {
      track.stop();
    } catch {
      // A track that cannot stop has ended.
    }
  }
}

const hasAudio = (stream: MediaStream | null): stream is MediaStream => !!stream && stream.getAudioTracks().length > 0;

export class AudioCapture {
  micStream: MediaStream | null = null;
  sysStream: MediaStream | null = null;
  ctx: AudioContext | null = null;
  dest: MediaStreamAudioDestinationNode | null = null;
  analyser: AnalyserNode | null = null;
  levelBuf: Uint8Array<ArrayBuffer> | null = null;
  mixed: MediaStream | null = null;
  cap: SpeechCapture | null = null;
  private system = false;
  private readonly deps: AudioDeps;

  constructor(deps: AudioDeps = {}) {
    this.deps = deps;
  }

  get hasSystemAudio(): boolean {
    return this.system;
  }

  private media(): AudioDeps['mediaDevices'] | undefined {
    if (this.deps.mediaDevices) return this.deps.mediaDevices;
    return typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  }

  /** Takes the microphone (and, for "dual", system audio when the platform gives it) and builds the mix. */
  async acquire(mode: CaptureMode | string): Promise<AcquiredSources> {
    // A second acquire replaces the first one's streams rather than leaking them.
    this.releaseMedia();
    const media = this.media();
    try {
      if (!media?.getUserMedia) throw new Error('no media capture');
      this.micStream = await media.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true }, video: false });
    } catch {
      throw new DesktopCaptureError('mic-denied');
    }
    if (mode === 'dual') this.sysStream = await this.acquireSystemAudio(media);
    this.system = hasAudio(this.sysStream);
    this.buildMixer();
    return { mic: true, system: this.system };
  }

  private async acquireSystemAudio(media: NonNullable<AudioDeps['mediaDevices']>): Promise<MediaStream | null> {
    if (typeof media.getDisplayMedia !== 'function') return null;
    let stream: MediaStream;
    try {
      stream = await media.getDisplayMedia({ audio: true, video: false });
    } catch {
      // Some platforms share audio only together with a picture.
      try {
        stream = await media.getDisplayMedia({ audio: true, video: true });
      } catch {
        return null;
      }
    }
    for (const track of stream.getVideoTracks()) {
      try {
        track.stop();
      } catch {
        // Already ended.
      }
      try {
        stream.removeTrack(track);
      } catch {
        // A stream that keeps the ended track still shares its audio.
      }
    }
    if (!hasAudio(stream)) {
      stopTracks(stream);
      return null;
    }
    return stream;
  }

  private buildMixer(): void {
    let ctx: AudioContext | null = null;
    try {
      const g = globalThis as unknown as { AudioContext?: new () => AudioContext; webkitAudioContext?: new () => AudioContext };
      const Ctor = this.deps.AudioContext ?? g.AudioContext ?? g.webkitAudioContext;
      if (!Ctor) return;
      ctx = new Ctor();
      // WebKitGTK starts a context suspended; without a resume the analyser reads silence.
      try {
        void Promise.resolve(ctx.resume?.()).catch(() => {});
      } catch {
        // A context that cannot resume still measures nothing worse than silence.
      }
      const dest = ctx.createMediaStreamDestination();
      const analyser = ctx.createAnalyser();
      analyser.fftSize = ANALYSER_FFT_SIZE;
      for (const stream of [this.micStream, this.sysStream]) {
        if (!hasAudio(stream)) continue;
        const source = ctx.createMediaStreamSource(stream);
        source.connect(dest);
        source.connect(analyser);
      }
      this.ctx = ctx;
      this.dest = dest;
      this.analyser = analyser;
      this.levelBuf = new Uint8Array(analyser.frequencyBinCount);
      this.mixed = dest.stream;
    } catch {
      // Capture goes on without a level.
      closeContext(ctx);
      this.ctx = null;
      this.dest = null;
      this.analyser = null;
      this.levelBuf = null;
      this.mixed = null;
    }
  }

  /** The input level, 0 to 1; 0 without a mix. */
  level(): number {
    const { analyser, levelBuf } = this;
    if (!analyser || !levelBuf || !levelBuf.length) return 0;
    analyser.getByteFrequencyData(levelBuf);
    let sum = 0;
    for (const v of levelBuf) sum += v;
    return Math.min(1, sum / levelBuf.length / 128);
  }

  async startSTT(meetingId: string, cb: CaptureCallbacks, speaker = 'Me'): Promise<void> {
    // A capture replaced without a stop would keep its timers and its recogniser.
    this.stopCapture();
    const cap = new SpeechCapture(meetingId, cb, this.deps);
    this.cap = cap;
    cap.setSpeaker(speaker);
    cap.start();
  }

  get elapsedMs(): number {
    return this.cap ? this.cap.elapsedMs : 0;
  }

  setSpeaker(label: string): void {
    this.cap?.setSpeaker(label);
  }

  pause(): void {
    this.cap?.pause();
  }

  resume(): void {
    this.cap?.resume();
  }

  stopSTT(): void {
    this.cap?.stop();
  }

  /** Releases everything that exists; safe to call any number of times. */
  teardown(): void {
    this.stopCapture();
    this.releaseMedia();
  }

  private stopCapture(): void {
    const cap = this.cap;
    this.cap = null;
    try {
      cap?.stop();
    } catch {
      // Nothing left to stop.
    }
  }

  private releaseMedia(): void {
    stopTracks(this.micStream);
    stopTracks(this.sysStream);
    stopTracks(this.mixed);
    this.micStream = null;
    this.sysStream = null;
    this.mixed = null;
    closeContext(this.ctx);
    this.ctx = null;
    this.dest = null;
    this.analyser = null;
    this.levelBuf = null;
    this.system = false;
  }
}

function closeContext(ctx: AudioContext | null): void {
  if (!ctx) return;
  try {
    void Promise.resolve(ctx.close()).catch(() => {});
  } catch {
    // Already closed.
  }
}
