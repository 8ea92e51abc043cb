// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from './api';
import {
  FRESHNESS_MS,
  isUnreachableError,
  keepReachFresh,
  noteAnswer,
  noteNetworkFailure,
  onServiceBack,
  PROBE_DELAYS_MS,
  resetServiceReach,
  serviceReachable,
  setReachProbe,
} from './service-reach';

beforeEach(() => {
  vi.useFakeTimers();
  resetServiceReach();
});
afterEach(() => {
  resetServiceReach();
  vi.useRealTimers();
});

const abort = () => Object.assign(new Error('aborted'), { name: 'AbortError' });

describe('what puts the service out of reach', () => {
  it.each<[string, () => void, boolean]>([
    ['a refused connection', () => noteNetworkFailure(new TypeError('Failed to fetch')), false],
    ['a 500', () => noteAnswer(500), false],
    ['a 503', () => noteAnswer(503), false],
    ['a 404', () => noteAnswer(404), true],
    ['a 401', () => noteAnswer(401), true],
    ['a 429', () => noteAnswer(429), true],
    ['an aborted request', () => noteNetworkFailure(abort()), true],
  ])('%s', (_label, note, reachable) => {
    note();
    expect(serviceReachable.value).toBe(reachable);
  });

  it('tells failures apart: no answer and 5xx are out of reach, other errors are not', () => {
    const refused = new TypeError('Failed to fetch');
    noteNetworkFailure(refused);
    expect([
      isUnreachableError(refused),
      isUnreachableError(new ApiError(502, '')),
      isUnreachableError(new ApiError(404, '')),
      isUnreachableError(new TypeError('x is undefined')), // a fault of ours, not the network
      isUnreachableError(new SyntaxError('not JSON')),
      isUnreachableError(abort()),
      isUnreachableError(null),
    ]).toEqual([true, true, false, false, false, false, false]);
  });
});

describe('coming back', () => {
  it('probes after growing pauses until an answer, then stops', async () => {
    let up = false;
    const times: number[] = [];
    const start = Date.now();
    setReachProbe(async () => {
      times.push(Date.now() - start);
      if (up) noteAnswer(200);
      else noteNetworkFailure(new TypeError('Failed to fetch'));
    });
    noteAnswer(502);
    await vi.advanceTimersByTimeAsync(2_000 + 4_000 + 8_000 + 15_000 + 30_000 + 30_000);
    expect(times).toEqual([2_000, 6_000, 14_000, 29_000, 59_000, 89_000]);
    expect(PROBE_DELAYS_MS.at(-1)).toBe(30_000);
    up = true;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(serviceReachable.value).toBe(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(times).toHaveLength(7);
  });

  it('probes at once when the browser is online again or the window gets the focus', async () => {
    const probe = vi.fn(async () => noteNetworkFailure(new TypeError('Failed to fetch')));
    setReachProbe(probe);
    noteNetworkFailure(new TypeError('Failed to fetch'));
    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(probe).toHaveBeenCalledTimes(2);
  });

  it('tells the listeners in order once the probe that found the service has finished, each despite the others', async () => {
    const order: string[] = [];
    let finishProbe!: () => void;
    setReachProbe(async () => {
      noteAnswer(200);
      order.push('answered');
      await new Promise<void>((r) => (finishProbe = r));
      order.push('probe done');
    });
    onServiceBack(async () => {
      order.push('first');
      throw new Error('broken');
    });
    const stop = onServiceBack(() => order.push('second'));
    onServiceBack(() => order.push('third'));
    noteNetworkFailure(new TypeError('Failed to fetch'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(order).toEqual(['answered']);
    finishProbe();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['answered', 'probe done', 'first', 'second', 'third']);

    // Any request that answers brings it back too; a listener that stopped is not called.
    stop();
    order.length = 0;
    noteAnswer(503);
    noteAnswer(204);
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['first', 'third']);
  });
});

describe('keeping the reach fresh', () => {
  const setShown = (shown: boolean) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (shown ? 'visible' : 'hidden') });
    document.dispatchEvent(new Event('visibilitychange'));
  };
  afterEach(() => {
    delete (document as unknown as Record<string, unknown>).visibilityState;
  });

  it('asks once after 30 s without an answer while shown, and finds an outage that no request met', async () => {
    let away = false;
    const probe = vi.fn(async () => (away ? noteNetworkFailure(new TypeError('Failed to fetch')) : noteAnswer(200)));
    setReachProbe(probe);
    const stop = keepReachFresh();
    await vi.advanceTimersByTimeAsync(20_000);
    noteAnswer(200); // a request of the page answered: the next ask waits 30 s from here
    await vi.advanceTimersByTimeAsync(FRESHNESS_MS - 1);
    expect(probe).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(probe).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(FRESHNESS_MS);
    expect(probe).toHaveBeenCalledTimes(2);

    away = true;
    await vi.advanceTimersByTimeAsync(FRESHNESS_MS);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(serviceReachable.value).toBe(false);
    stop();
  });

  it('asks nothing while hidden, and asks at once when shown after a long quiet', async () => {
    const probe = vi.fn(async () => noteAnswer(200));
    setReachProbe(probe);
    const stop = keepReachFresh();
    setShown(false);
    await vi.advanceTimersByTimeAsync(5 * FRESHNESS_MS);
    expect(probe).not.toHaveBeenCalled();
    setShown(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(probe).toHaveBeenCalledTimes(1);
    // Shown again soon after an answer: nothing more is asked until 30 s have passed.
    setShown(false);
    setShown(true);
    await vi.advanceTimersByTimeAsync(FRESHNESS_MS - 1);
    expect(probe).toHaveBeenCalledTimes(1);
    stop();
    await vi.advanceTimersByTimeAsync(5 * FRESHNESS_MS);
    expect(probe).toHaveBeenCalledTimes(1);
  });
});
