// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { attention, TYPING_HOLD_MS, UNTOUCHED_MS, watchAttention } from './attention';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  vi.spyOn(document, 'hasFocus').mockReturnValue(true);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

it('counts a focused window untouched for a minute as only shown, and any input as looked at again', () => {
  watchAttention();
  expect(attention.value).toBe('focused');
  vi.advanceTimersByTime(UNTOUCHED_MS - 1000);
  // Input pushes the rest a minute further; only the last one counts.
  window.dispatchEvent(new Event('pointermove'));
  vi.advanceTimersByTime(UNTOUCHED_MS - 1);
  expect(attention.value).toBe('focused');
  vi.advanceTimersByTime(1);
  expect(attention.value).toBe('shown');

  for (const type of ['keydown', 'wheel', 'pointerdown']) {
    window.dispatchEvent(new Event(type));
    expect(attention.value, type).toBe('focused');
    vi.advanceTimersByTime(UNTOUCHED_MS);
    expect(attention.value, type).toBe('shown');
  }

  // Input over a window without focus leaves it shown; focus brings it back.
  vi.mocked(document.hasFocus).mockReturnValue(false);
  window.dispatchEvent(new Event('pointermove'));
  expect(attention.value).toBe('shown');
  vi.mocked(document.hasFocus).mockReturnValue(true);
  window.dispatchEvent(new Event('focus'));
  expect(attention.value).toBe('focused');
});

it('holds the decorations while keys go into a field, until the typing pauses', () => {
  watchAttention();
  const field = document.createElement('textarea');
  const button = document.createElement('button');
  document.body.append(field, button);
  const key = (target: Element, init: KeyboardEventInit = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true, ...init }));
  try {
    // A key elsewhere, or a shortcut in the field, is input, not typing.
    key(button);
    key(field, { ctrlKey: true });
    expect(attention.value).toBe('focused');
    key(field);
    expect(attention.value).toBe('shown');
    // Each key pushes the end of the hold further.
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(TYPING_HOLD_MS - 100);
      key(field);
      expect(attention.value).toBe('shown');
    }
    vi.advanceTimersByTime(TYPING_HOLD_MS - 1);
    expect(attention.value).toBe('shown');
    vi.advanceTimersByTime(1);
    expect(attention.value).toBe('focused');
  } finally {
    document.body.replaceChildren();
  }
});
