// The flush before the page goes: fields being typed commit before any flush
// runs, the answer says whether every flush wrote what it had, and a limit
// bounds the wait without leaving its timer behind.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

let flushing: typeof import('./page-flush');

beforeEach(async () => {
  vi.resetModules();
  flushing = await import('./page-flush');
});
afterEach(() => {
  vi.useRealTimers();
});

describe('flushEverything', () => {
  it('commits every field being typed first, then runs every flush, unregistered ones aside', async () => {
    const seen: string[] = [];
    flushing.registerFlush(async () => void seen.push('flush: ' + seen.join(',')));
    flushing.registerCommit(() => {
      throw new Error('a broken field');
    });
    flushing.registerCommit(() => void seen.push('cell'));
    const gone = flushing.registerCommit(() => void seen.push('closed cell'));
    gone();
    expect(await flushing.flushEverything()).toBe(true);
    expect(seen).toEqual(['cell', 'flush: cell']);
  });

  it.each([
    ['nothing registered', [], true],
    ['flushes that resolve nothing or true', [undefined, true], true],
    ['one that could not write', [true, false], false],
    ['one that rejects', [undefined, 'reject'], false],
  ] as const)('%s: resolves %s', async (_, results, saved) => {
    for (const r of results) flushing.registerFlush(() => (r === 'reject' ? Promise.reject(new Error('503')) : Promise.resolve(r)));
    expect(await flushing.flushEverything()).toBe(saved);
  });

  it('with a limit, resolves false for a flush that never ends, and leaves no timer once settled', async () => {
    vi.useFakeTimers();
    const stuck = flushing.registerFlush(() => new Promise(() => {}));
    let answer: boolean | undefined;
    void flushing.flushEverything(3000).then((v) => (answer = v));
    await vi.advanceTimersByTimeAsync(2999);
    expect(answer).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(answer).toBe(false);
    stuck();
    let quick: boolean | undefined;
    flushing.registerFlush(() => Promise.resolve());
    void flushing.flushEverything(3000).then((v) => (quick = v));
    await vi.advanceTimersByTimeAsync(0);
    expect(quick).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });
});
