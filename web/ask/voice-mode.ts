// Ask's voice mode: press the microphone, speak one question, hear the
// answer. The question goes through the surface's `send` like a typed one;
// the answer is read aloud unless spoken replies are muted.
//
// Every turn of voice mode (each listening, each spoken answer) belongs to a
// session; leaving voice mode or Ask starts a new one, so a microphone that
// opens late is released at once, a recognition still running cannot send,
// and an answer that comes back afterwards is not read aloud. Stop (and the
// microphone's stop, and Exit) also drops the spoken reply of the answer
// running now.

import { signal } from '@preact/signals';
import { setVoiceMuted, setVoiceRate, voiceMuted, voiceRate } from '../foundation/assistant-prefs';
import {
  hasSpeechRecognition,
  hasSpeechSynthesis,
  isNativeApp,
  recognizeOnceNative,
  speak,
  SpeechRecognizer,
  stopSpeaking,
} from '../foundation/speech';
import { answerRunning, liveText, notice, onStop, send } from './ask-state';
import type { OrbMode, VoiceOrb } from './voice-orb';

export type VoiceState = 'idle' | 'listening' | 'thinking' | 'speaking';

export const NOTICES = {
  wait: 'Wait for the answer to finish, or stop it, then tap to speak.',
  unavailable: "Voice recognition isn't available here — type your question instead.",
  nativeDenied: 'Microphone access is off for Lyrvan — enable it in your system settings, then try again.',
  nativeMissed: "Didn't catch that — try again, or type your question.",
  blocked: 'Microphone access is blocked — allow it for this app, then reload.',
} as const;

export const voiceOn = signal(false);
export const voiceState = signal<VoiceState>('idle');
export const partialTranscript = signal('');

/** The rate after the rate button: 0.75 from 1.5 on, else a quarter more (1 → 1.25 → 1.5 → 0.75 → 1). */
export function nextRate(rate: number): number {
  return rate >= 1.5 ? 0.75 : rate + 0.25;
}

/** The notice for a recognition error, or none. */
export function recognitionNotice(code: string): string {
  if (code === 'not-allowed') return NOTICES.blocked;
  if (code === 'service-not-allowed') return NOTICES.unavailable;
  if (code === 'unsupported' || code === 'no-speech') return '';
  return 'Voice error: ' + code;
}

interface Mic {
  stream: MediaStream;
  context: AudioContext | null;
  analyser: AnalyserNode | null;
}

let session = 0;
/** The voice turn whose answer may be read aloud. */
let turn = 0;
let orb: VoiceOrb | null = null;
let mic: Mic | null = null;
const recognizer = new SpeechRecognizer();

function setState(state: VoiceState): void {
  voiceState.value = state;
  orb?.setMode(state as OrbMode);
}

/** The panel's orb: the one on the visible canvas; null while there is none. */
export function bindOrb(next: VoiceOrb | null): () => void {
  orb = next;
  if (next) {
    next.setMode(voiceState.peek());
    next.setAnalyser(mic?.analyser ?? null);
  }
  return () => {
    if (orb === next) orb = null;
  };
}

function releaseMic(): void {
  const m = mic;
  mic = null;
  orb?.setAnalyser(null);
  if (!m) return;
  closeMic(m);
}

function closeMic(m: Mic): void {
  for (const track of m.stream.getTracks()) {
    try {
      track.stop();
    } catch {
      // A track that cannot stop is already gone.
    }
  }
  try {
    void m.context?.close().catch(() => {});
  } catch {
    // Closed already.
  }
}

async function openMic(): Promise<Mic | null> {
  let stream: MediaStream;
  try {
    if (!navigator.mediaDevices?.getUserMedia) return null;
    stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch {
    return null;
  }
  let context: AudioContext | null = null;
  let analyser: AnalyserNode | null = null;
  try {
    const Ctx = window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (Ctx) {
      context = new Ctx();
      analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      analyser.smoothingTimeConstant = 0.8;
      context.createMediaStreamSource(stream).connect(analyser);
    }
  } catch {
    analyser = null;
  }
  return { stream, context, analyser };
}

/** Voice mode on or off; off releases the microphone and silences everything. */
export function setVoiceMode(on: boolean): void {
  if (on === voiceOn.peek()) return;
  session++;
  turn++;
  if (on) {
    voiceOn.value = true;
    setState('idle');
    return;
  }
  voiceOn.value = false;
  recognizer.abort();
  releaseMic();
  stopSpeaking();
  orb?.stop();
  setState('idle');
  partialTranscript.value = '';
}

export function toggleVoiceMode(): void {
  setVoiceMode(!voiceOn.peek());
}

export const exitVoice = (): void => setVoiceMode(false);

export function toggleMute(): void {
  setVoiceMuted(!voiceMuted.peek());
}

export function stepRate(): void {
  setVoiceRate(nextRate(voiceRate.peek()));
}

/** Stop of an answer (the composer's, the microphone's, New chat): back to idle, nothing read aloud. */
function stopVoiceTurn(): void {
  turn++;
  if (voiceOn.peek()) setState('idle');
}

onStop(stopVoiceTurn);

/** The microphone button. */
export async function pressMicrophone(): Promise<void> {
  if (!voiceOn.peek()) return;
  if (voiceState.peek() === 'listening') {
    stopSpeaking();
    stopVoiceTurn();
    return;
  }
  // A question heard now would be lost: `send` does nothing while an answer runs.
  if (answerRunning.peek()) {
    notice.value = NOTICES.wait;
    return;
  }
  stopSpeaking();
  turn++;
  notice.value = '';
  partialTranscript.value = '';
  const mine = session;
  const current = () => mine === session && voiceOn.peek();

  if (isNativeApp() || !hasSpeechRecognition()) {
    // Outside the mobile shell the native recogniser always answers nothing.
    if (!isNativeApp()) {
      notice.value = NOTICES.unavailable;
      return;
    }
    setState('listening');
    const heard = await recognizeOnceNative();
    if (!current()) return;
    setState('idle');
    const text = 'text' in heard && typeof heard.text === 'string' ? heard.text : '';
    if (text.trim()) return hear(text, mine);
    notice.value = 'denied' in heard ? NOTICES.nativeDenied : NOTICES.nativeMissed;
    return;
  }

  const opened = await openMic();
  if (!current()) {
    if (opened) closeMic(opened);
    return;
  }
  releaseMic();
  mic = opened;
  orb?.setAnalyser(opened?.analyser ?? null);
  setState('listening');
  recognizer.start({
    onPartial: (text) => {
      if (current()) partialTranscript.value = text;
    },
    onError: (code) => {
      if (!current()) return;
      const text = recognitionNotice(code);
      if (text) notice.value = text;
    },
    onFinal: (text) => void hear(text, mine),
    onEnd: () => {
      if (mine !== session) return;
      releaseMic();
      if (voiceState.peek() === 'listening') setState('idle');
    },
  });
}

async function hear(text: string, mine: number): Promise<void> {
  if (mine !== session) return;
  partialTranscript.value = '';
  releaseMic();
  const said = text.trim();
  if (!voiceOn.peek() || !said) {
    setState('idle');
    return;
  }
  liveText.value = 'You said: ' + said;
  setState('thinking');
  const myTurn = ++turn;
  const answer = await send(said);
  if (myTurn !== turn || mine !== session || !voiceOn.peek()) return;
  if (voiceMuted.peek() || !hasSpeechSynthesis() || !answer.trim()) {
    setState('idle');
    return;
  }
  setState('speaking');
  speak(answer, {
    rate: voiceRate.peek(),
    onBoundary: () => {
      if (myTurn === turn) orb?.bump(1);
    },
    onEnd: () => {
      if (myTurn === turn && voiceState.peek() === 'speaking') setState('idle');
    },
  });
}

/** Leaving Ask: voice mode off, microphone released, nothing left to send or say. */
export function resetVoice(): void {
  setVoiceMode(false);
  notice.value = '';
}
