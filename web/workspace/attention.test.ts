// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { attention, UNTOUCHED_MS, watchAttention } from './attention';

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
