// The web view's speech services: a one-shot recogniser with partial and
// final results, the mobile shell's native recogniser, and speech output that
// first turns markdown into plain spoken text.
//
// The desktop shell's web view (WebKitGTK) offers no speech recognition, so
// there `start` reports "unsupported" and answers false; callers fall back to
// typing. Nothing here throws to its caller.

// The recognition interface as the page uses it (not part of the DOM typings).
export interface RecognitionAlternative {
  transcript: string;
}
export interface RecognitionResult {
  readonly isFinal: boolean;
  readonly length: number;
  [index: number]: RecognitionAlternative;
}
export interface RecognitionResultEvent {
  resultIndex: number;
  results: { readonly length: number; [index: number]: RecognitionResult };
}
export interface RecognitionErrorEvent {
  error?: string;
}
export interface Recognition {
  lang: string;
  interimResults: boolean;
  continuous: boolean;
  maxAlternatives: number;
  onresult: ((e: RecognitionResultEvent) => void) | null;
  onerror: ((e: RecognitionErrorEvent) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}
export type RecognitionConstructor = new () => Recognition;

interface SpeechGlobals {
  SpeechRecognition?: RecognitionConstructor;
  webkitSpeechRecognition?: RecognitionConstructor;
}

function recognitionConstructor(): RecognitionConstructor | undefined {
  const g = globalThis as unknown as SpeechGlobals;
  return g.SpeechRecognition ?? g.webkitSpeechRecognition;
}

function browserLanguage(): string {
  return (typeof navigator !== 'undefined' && navigator.language) || 'en-US';
}

/** What the page says where a recogniser reports "unsupported". */
export const RECOGNITION_UNSUPPORTED_TEXT = "Voice input isn't available here — this web view has no speech recognition. Type instead.";

/** True when the web view offers speech recognition (standard or prefixed name). */
export function hasSpeechRecognition(): boolean {
  return typeof recognitionConstructor() === 'function';
}

export interface RecognitionHandlers {
  onPartial?: (text: string) => void;
  onFinal?: (text: string) => void;
  onError?: (code: string) => void;
  onEnd?: () => void;
}

const SILENT_ERRORS = new Set(['aborted', 'no-speech']);

/** One recognition run at a time: partial results while speaking, the final text at the end. */
export class SpeechRecognizer {
  rec: Recognition | null = null;
  private active = false;

  get listening(): boolean {
    return this.active;
  }

  start(handlers: RecognitionHandlers = {}): boolean {
    const Ctor = recognitionConstructor();
    if (typeof Ctor !== 'function') {
      handlers.onError?.('unsupported');
      return false;
    }
    try {
      const rec = new Ctor();
      rec.lang = browserLanguage();
      rec.interimResults = true;
      rec.continuous = false;
      rec.maxAlternatives = 1;
      let finalText = '';

      rec.onresult = (e) => {
        let interim = '';
        let fresh = '';
        for (let i = e.resultIndex; i < e.results.length; i++) {
          const result = e.results[i];
          const text = result?.[0]?.transcript ?? '';
          if (result?.isFinal) fresh += text;
          else interim += text;
        }
        if (interim) handlers.onPartial?.(interim.trim());
        if (fresh) {
          finalText += fresh;
          handlers.onPartial?.(finalText.trim());
        }
      };
      rec.onerror = (e) => {
        const code = e?.error || 'error';
        if (!SILENT_ERRORS.has(code)) handlers.onError?.(code);
      };
      rec.onend = () => {
        // A newer run may have replaced this one; only the current run owns `active`.
        if (this.rec === rec) this.active = false;
        const text = finalText.trim();
        if (text) handlers.onFinal?.(text);
        handlers.onEnd?.();
      };

      this.rec = rec;
      rec.start();
      this.active = true;
      return true;
    } catch (err) {
      this.active = false;
      handlers.onError?.(err instanceof Error ? err.message : String(err));
      return false;
    }
  }

  /** Asks the run to finish; what was heard still arrives. */
  stop(): void {
    try {
      this.rec?.stop();
    } catch {
      // Nothing to stop.
    }
  }

  /** Cancels the run; `listening` is false at once. */
  abort(): void {
    this.active = false;
    try {
      this.rec?.abort();
    } catch {
      // Nothing to abort.
    }
  }
}

// The mobile app's native shell, as far as speech goes. The desktop shell and
// a browser have no such bridge.
export interface NativeSpeechPlugin {
  available(): Promise<{ available: boolean }>;
  checkPermissions(): Promise<{ speechRecognition?: string }>;
  requestPermissions(): Promise<{ speechRecognition?: string }>;
  start(options: { language: string; maxResults: number; partialResults: boolean; popup: boolean }): Promise<{ matches?: unknown[] }>;
}
interface MobileSpeechShell {
  isNativePlatform?(): boolean;
  speechRecognition?: () => Promise<NativeSpeechPlugin | null | undefined>;
}

function mobileShell(): MobileSpeechShell | undefined {
  if (typeof window === 'undefined') return undefined;
  return (window as unknown as { __LYRVAN_MOBILE__?: MobileSpeechShell }).__LYRVAN_MOBILE__;
}

/** True only inside the mobile app's native shell. */
export function isNativeApp(): boolean {
  try {
    return !!mobileShell()?.isNativePlatform?.();
  } catch {
    return false;
  }
}

export type NativeRecognition = { text: string } | { unavailable: true } | { denied: true } | Record<string, never>;

const GRANTED = new Set(['granted', 'limited']);

/** One recognition through the mobile shell's speech plug-in; never rejects. */
export async function recognizeOnceNative(): Promise<NativeRecognition> {
  try {
    const shell = mobileShell();
    if (!shell) throw new Error('no mobile shell');
    const plugin = shell.speechRecognition ? await shell.speechRecognition() : null;
    if (!plugin) return { unavailable: true };
    let available = false;
    try {
      available = !!(await plugin.available())?.available;
    } catch {
      available = false;
    }
    if (!available) return { unavailable: true };
    let permission = (await plugin.checkPermissions())?.speechRecognition ?? '';
    if (!GRANTED.has(permission)) permission = (await plugin.requestPermissions())?.speechRecognition ?? '';
    if (!GRANTED.has(permission)) return { denied: true };
    const answer = await plugin.start({ language: browserLanguage(), maxResults: 1, partialResults: false, popup: false });
    const first = answer?.matches?.[0];
    return { text: first === undefined || first === null ? '' : String(first) };
  } catch {
    return {};
  }
}

/** Plain text to speak for a markdown text. */
export function spokenText(markdown: string): string {
  return markdown
    .replace(/```[\s\S]*?```/g, ' code block ')
    .replace(/`([^`]*)`/g, '$1')
    .replace(/!\[[^\]]*\]\([^)]*\)/g, '')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^#{1,6}[ \t]*/gm, '')
    .replace(/[*_~>]/g, '')
    .replace(/^[ \t]*[-•][ \t]+/gm, '')
    .replace(/\s+/g, ' ')
    .trim();
}

export interface SpeakOptions {
  rate?: number;
  onStart?: () => void;
  onBoundary?: () => void;
  onEnd?: () => void;
}

/** True when the web view offers speech output. */
export function hasSpeechSynthesis(): boolean {
  return typeof globalThis.speechSynthesis !== 'undefined' && typeof globalThis.SpeechSynthesisUtterance === 'function';
}

/** The rate speech runs at: a given positive rate within 0.5 to 2, else 1. */
export function speechRate(rate: number | undefined): number {
  const r = typeof rate === 'number' && rate > 0 ? rate : 1;
  return Math.min(2, Math.max(0.5, r));
}

/** Speaks a markdown text as plain text; `onEnd` runs exactly once. */
export function speak(text: string, options: SpeakOptions = {}): void {
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    options.onEnd?.();
  };
  try {
    if (!hasSpeechSynthesis()) return end();
    const words = spokenText(text ?? '');
    if (!words) return end();
    const synth = globalThis.speechSynthesis;
    synth.cancel();
    const u = new SpeechSynthesisUtterance(words);
    u.lang = browserLanguage();
    u.rate = speechRate(options.rate);
    u.pitch = 1;
    u.onstart = () => options.onStart?.();
    u.onboundary = () => options.onBoundary?.();
    u.onend = end;
    u.onerror = end;
    synth.speak(u);
  } catch {
    end();
  }
}

/** Cancels all speech output. */
export function stopSpeaking(): void {
  try {
    globalThis.speechSynthesis?.cancel();
  } catch {
    // Nothing is speaking.
  }
}
