import { afterEach, describe, expect, it, vi } from 'vitest';
import { toast, toastText } from './toast';

afterEach(() => vi.useRealTimers());

describe('toast', () => {
  it('keeps a replacing toast for 2.4 s from its own call', () => {
    vi.useFakeTimers();
    toast('Saved');
    expect(toastText.value).toBe('Saved');
    vi.advanceTimersByTime(1000);
    toast('Sent to your plan');
    vi.advanceTimersByTime(1400); // the first toast's time is up
    expect(toastText.value).toBe('Sent to your plan');
    vi.advanceTimersByTime(999);
    expect(toastText.value).toBe('Sent to your plan');
    vi.advanceTimersByTime(1);
    expect(toastText.value).toBe('');
  });
});
