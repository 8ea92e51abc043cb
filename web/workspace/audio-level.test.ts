import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  audioLevel,
  pulseSpeakingLevel,
  raiseDictationLevel,
  startDictationLevel,
  startSpeakingLevel,
  stopDictationLevel,
  stopSpeakingLevel,
} from './audio-level';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stopDictationLevel();
  stopSpeakingLevel();
  vi.useRealTimers();
});

describe('voice level', () => {
  it('pulses towards 0.9 at each word boundary', () => {
    startSpeakingLevel();
    expect(audioLevel).toEqual({ value: 0.4, active: true });
    audioLevel.value = 0.5;
    pulseSpeakingLevel();
    expect(audioLevel.value).toBeCloseTo(0.8, 12);
    audioLevel.value = 1;
    pulseSpeakingLevel();
    expect(audioLevel.value).toBeCloseTo(0.9, 12);
  });

  it('decays every frame and stays live until both feeders stop', () => {
    startDictationLevel();
    raiseDictationLevel(0.8);
    vi.advanceTimersByTime(16);
    expect(audioLevel.value).toBeCloseTo(0.72, 12);
    raiseDictationLevel(0.5); // lower than the value: no change
    expect(audioLevel.value).toBeCloseTo(0.72, 12);
    startSpeakingLevel();
    stopSpeakingLevel();
    expect(audioLevel.active).toBe(true);
    stopDictationLevel();
    expect(audioLevel).toEqual({ value: 0, active: false });
    // Stopped loops decay nothing further, and a late pulse is ignored.
    pulseSpeakingLevel();
    raiseDictationLevel(0.9);
    vi.advanceTimersByTime(100);
    expect(audioLevel).toEqual({ value: 0, active: false });
  });
});
