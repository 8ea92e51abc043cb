import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { audioLevel } from './audio-level';
import { EMPTY_RUN_LIMIT, dictationStopMessage, isDictating, startDictation, stopDictation } from './dictation';

/** A recogniser the test drives: results, errors and ends by hand. */
class FakeRecognition {
  static made: FakeRecognition[] = [];
  static failStart = false;
  lang = '';
  interimResults = false;
  continuous = false;
  maxAlternatives = 0;
  onresult: ((e: unknown) => void) | null = null;
  onerror: ((e: unknown) => void) | null = null;
  onend: (() => void) | null = null;
  started = 0;
  stopped = 0;
  aborted = 0;
  constructor() {
    FakeRecognition.made.push(this);
  }
  start() {
    if (FakeRecognition.failStart) throw new Error('InvalidStateError');
    this.started++;
  }
  stop() {
    this.stopped++;
  }
  abort() {
    this.aborted++;
  }
  /** Results from `index` on: [text, final]. */
  hear(index: number, ...results: Array<[string, boolean]>) {
    const list = results.map(([t, isFinal]) => Object.assign([{ transcript: t }], { isFinal }));
    const all: unknown[] = [];
    all[index + list.length - 1] = undefined;
    list.forEach((r, i) => (all[index + i] = r));
    this.onresult?.({ resultIndex: index, results: all });
  }
  fail(error: string) {
    this.onerror?.({ error });
  }
  end() {
    this.onend?.();
  }
}

const last = () => FakeRecognition.made[FakeRecognition.made.length - 1];

beforeEach(() => {
  vi.useFakeTimers();
  FakeRecognition.made = [];
  FakeRecognition.failStart = false;
  vi.stubGlobal('webkitSpeechRecognition', FakeRecognition);
});
afterEach(() => {
  stopDictation();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('dictation', () => {
  it('answers false and starts nothing without speech recognition', () => {
    vi.unstubAllGlobals();
    expect(startDictation(() => {})).toBe(false);
    expect(isDictating()).toBe(false);
  });

  it('joins final words into one transcript, shows interim words after them, and stops with the final words only', () => {
    const texts: string[] = [];
    expect(startDictation((t) => texts.push(t))).toBe(true);
    const rec = last();
    expect([rec.continuous, rec.interimResults, rec.maxAlternatives, rec.started]).toEqual([true, true, 1, 1]);
    expect(audioLevel.active).toBe(true);
    rec.hear(0, ['hello', true]);
    rec.hear(1, [' world', true], ['and', false]);
    expect(texts).toEqual(['hello', 'hello world and']);
    expect(audioLevel.value).toBeCloseTo(0.45 + (3 + 5) / 42, 12);
    expect(stopDictation()).toBe('hello world');
    expect([rec.stopped, rec.aborted]).toEqual([1, 1]);
    expect(audioLevel.active).toBe(false);
    expect(stopDictation()).toBe('');
  });

  it('only trims: the recogniser\'s own spacing inside a transcript stays, and no seam doubles a blank', () => {
    const texts: string[] = [];
    startDictation((t) => texts.push(t));
    last().hear(0, ['  New  York ', true]);
    last().hear(1, [' is', true], [' big ', true], ['  and', false], [' busy ', false]);
    expect(texts).toEqual(['New  York', 'New  York is big and busy']);
    expect(stopDictation()).toBe('New  York is big');
  });

  it('replaces a recogniser that ends by itself 120 ms later, keeping the transcript, and never after stop', () => {
    const texts: string[] = [];
    startDictation((t) => texts.push(t));
    last().hear(0, ['first part', true]);
    last().end();
    vi.advanceTimersByTime(119);
    expect(FakeRecognition.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeRecognition.made).toHaveLength(2);
    last().hear(0, ['second', true]);
    expect(texts.at(-1)).toBe('first part second');
    // Ended by itself, then stopped before the restart is due.
    last().end();
    expect(stopDictation()).toBe('first part second');
    vi.advanceTimersByTime(1000);
    expect(FakeRecognition.made).toHaveLength(2);
  });

  it('passes over "no-speech" and "aborted": the end that follows starts the next run', () => {
    const errors: string[] = [];
    startDictation(() => {}, (e) => errors.push(e));
    last().fail('no-speech');
    last().end();
    vi.advanceTimersByTime(120);
    last().hear(0, ['hi', false]);
    last().fail('aborted');
    last().end();
    vi.advanceTimersByTime(120);
    expect(FakeRecognition.made).toHaveLength(3);
    expect(errors).toEqual([]);
    expect(isDictating()).toBe(true);
  });

  it.each(['network', 'audio-capture', 'not-allowed', 'service-not-allowed', 'language-not-supported'])(
    'stops for good on "%s" and says so once',
    (error) => {
      const errors: string[] = [];
      startDictation(() => {}, (e) => errors.push(e));
      last().hear(0, ['kept', true]);
      last().fail(error);
      last().end();
      vi.advanceTimersByTime(5000);
      expect(FakeRecognition.made).toHaveLength(1);
      expect(errors).toEqual([error]);
      expect(isDictating()).toBe(false);
      expect(audioLevel.active).toBe(false);
      // The words heard before the error are still there.
      expect(stopDictation()).toBe('kept');
    },
  );

  it(`gives up after ${EMPTY_RUN_LIMIT} runs in a row that hear nothing, counting afresh after one that does`, () => {
    const errors: string[] = [];
    startDictation(() => {}, (e) => errors.push(e));
    const endRun = () => {
      last().end();
      vi.advanceTimersByTime(120);
    };
    endRun();
    endRun();
    last().hear(0, ['word', false]);
    endRun();
    for (let i = 0; i < EMPTY_RUN_LIMIT; i++) endRun();
    expect(errors).toEqual(['no-speech']);
    expect(FakeRecognition.made).toHaveLength(3 + EMPTY_RUN_LIMIT);
    vi.advanceTimersByTime(1000);
    expect(FakeRecognition.made).toHaveLength(3 + EMPTY_RUN_LIMIT);
  });

  it('gives up when the recogniser cannot even start, instead of listening forever', () => {
    FakeRecognition.failStart = true;
    const errors: string[] = [];
    expect(startDictation(() => {}, (e) => errors.push(e))).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(errors).toEqual(['no-speech']);
    expect(FakeRecognition.made).toHaveLength(EMPTY_RUN_LIMIT);
  });

  it('ignores events of a recogniser it has already replaced', () => {
    const texts: string[] = [];
    startDictation((t) => texts.push(t));
    const old = last();
    stopDictation();
    startDictation((t) => texts.push(t));
    old.hear(0, ['stale', true]);
    old.end();
    vi.advanceTimersByTime(500);
    expect(texts).toEqual([]);
    expect(FakeRecognition.made).toHaveLength(2);
  });

  it.each([
    ['not-allowed', null],
    ['service-not-allowed', null],
    ['network', "Voice input stopped — the speech service can't be reached"],
    ['no-speech', 'Voice input stopped — no speech was heard'],
    ['bad-grammar', 'Voice input stopped (bad-grammar)'],
  ])('says why for %s', (error, message) => {
    expect(dictationStopMessage(error)).toBe(message);
  });
});
