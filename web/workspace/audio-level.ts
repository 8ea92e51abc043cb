// One shared voice level that the presence orb reads on every frame, fed by
// dictation (the dictation meter) and by speech output (the speaking meter).
// A plain object, not a reactive value: it changes every frame and must not
// re-render anything.

export interface AudioLevel {
  /** Current loudness, 0 to 1, decaying every frame. */
  value: number;
  /** True while dictation or speech output feeds the value. */
  active: boolean;
}

export const audioLevel: AudioLevel = { value: 0, active: false };

type Frame = (cb: () => void) => number;
type CancelFrame = (id: number) => void;

const frame: Frame = (cb) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(cb) : (setTimeout(cb, 16) as unknown as number);
const cancelFrame: CancelFrame = (id) =>
  typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id as unknown as ReturnType<typeof setTimeout>);

interface Meter {
  on: boolean;
  loop: number | null;
  decay: number;
}

const dictationMeter: Meter = { on: false, loop: null, decay: 0.9 };
const speakingMeter: Meter = { on: false, loop: null, decay: 0.86 };

function run(m: Meter): void {
  if (m.loop !== null) return;
  const tick = () => {
    audioLevel.value *= m.decay;
    m.loop = frame(tick);
  };
  m.loop = frame(tick);
}

function halt(m: Meter, other: Meter): void {
  m.on = false;
  if (m.loop !== null) cancelFrame(m.loop);
  m.loop = null;
  if (!other.on) {
    audioLevel.active = false;
    audioLevel.value = 0;
  }
}

export function startDictationLevel(): void {
  dictationMeter.on = true;
  audioLevel.active = true;
  audioLevel.value = 0;
  run(dictationMeter);
}

/** Raises the level to at least `level` while dictation feeds it. */
export function raiseDictationLevel(level: number): void {
  if (!dictationMeter.on) return;
  audioLevel.value = Math.min(1, Math.max(audioLevel.value, level));
}

export function stopDictationLevel(): void {
  halt(dictationMeter, speakingMeter);
}

export function startSpeakingLevel(): void {
  speakingMeter.on = true;
  audioLevel.active = true;
  audioLevel.value = 0.4;
  run(speakingMeter);
}

/** At each spoken word boundary. */
export function pulseSpeakingLevel(): void {
  if (!speakingMeter.on) return;
  audioLevel.value = Math.min(1, 0.7 + 0.2 * audioLevel.value);
}

export function stopSpeakingLevel(): void {
  halt(speakingMeter, dictationMeter);
}
