// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { printTarget } from './print-target';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.className = '';
  document.body.innerHTML = '';
});

function target(): HTMLElement {
  const el = document.createElement('div');
  document.body.append(el);
  return el;
}

describe('printTarget', () => {
  it('marks the body and the element only while printing, whichever end comes first', () => {
    vi.useFakeTimers();
    const seen: boolean[] = [];
    vi.spyOn(window, 'print').mockImplementation(() => {
      seen.push(document.body.classList.contains('w3-printing'));
    });
    const el = target();
    printTarget(el, { fallbackMs: 1000 });
    expect(seen).toEqual([true]);
    expect(el.classList.contains('w3-print-target')).toBe(true);
    vi.advanceTimersByTime(999);
    expect(document.body.classList.contains('w3-printing')).toBe(true);
    vi.advanceTimersByTime(1);
    expect(document.body.classList.contains('w3-printing')).toBe(false);
    expect(el.classList.contains('w3-print-target')).toBe(false);

    // "afterprint" first: the marks go then, and the timer with them.
    printTarget(el, { fallbackMs: 1000 });
    window.dispatchEvent(new Event('afterprint'));
    expect(document.body.classList.contains('w3-printing')).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('leaves one target and no marks when print throws', () => {
    const old = target();
    old.classList.add('w3-print-target');
    vi.spyOn(window, 'print').mockImplementation(() => {
      throw new Error('no printer');
    });
    const el = target();
    printTarget(el, { fallbackMs: 1000 });
    expect(document.querySelectorAll('.w3-print-target')).toHaveLength(0);
    expect(document.body.classList.contains('w3-printing')).toBe(false);
  });
});
