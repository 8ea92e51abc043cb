// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, OfflineQueuedError, RateLimitError } from '../foundation/api';
import { resetModuleState } from '../foundation/module-reset';
import type { TranscriptSegment } from './client';
import { flushSegments, pendingSegments, uploadSegment } from './transcript-uploads';

interface Post {
  id: string;
  text: string;
  mutationId: string;
  at: number;
}

let posts: Post[];
/** What the service does with the next posts, in order; when empty, it accepts. */
let script: unknown[];

const send = async (id: string, segments: TranscriptSegment[], mutationId: string) => {
  posts.push({ id, text: segments.map((s) => s.text).join('|'), mutationId, at: Date.now() });
  const next = script.shift();
  if (next) throw next;
};
const seg = (text: string): TranscriptSegment => ({ speaker: 'Me', text, ts: 0 });
const down = () => new ApiError(503, 'busy');
const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  posts = [];
  script = [];
});

afterEach(() => {
  resetModuleState();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('retries', () => {
  it('sends a failed segment again with the same id after 2 s, then 4 s, until the service takes it', async () => {
    script = [down(), down()];
    await uploadSegment('m1', seg('hello'), send);
    expect(pendingSegments('m1').value).toEqual([seg('hello')]);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(posts).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(posts).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(posts.map((p) => p.at - 1_000_000)).toEqual([0, 2_000, 6_000]);
    expect(new Set(posts.map((p) => p.mutationId)).size).toBe(1);
    expect(pendingSegments('m1').value).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('doubles the pause up to 30 s', async () => {
    script = Array.from({ length: 8 }, down);
    await uploadSegment('m1', seg('a'), send);
    await vi.advanceTimersByTimeAsync(2_000 + 4_000 + 8_000 + 16_000 + 30_000 + 30_000 + 30_000);
    const gaps = posts.slice(1).map((p, i) => p.at - posts[i].at);
    expect(gaps).toEqual([2_000, 4_000, 8_000, 16_000, 30_000, 30_000, 30_000]);
  });

  const passing: Array<[string, () => unknown]> = [
    ['no network', () => new TypeError('Failed to fetch')],
    ['the offline queue', () => new OfflineQueuedError()],
    ['408', () => new ApiError(408, 'timeout')],
    ['500', () => new ApiError(500, 'boom')],
  ];
  it.each(passing)('keeps a segment that failed through %s', async (_name, failure) => {
    script = [failure()];
    await uploadSegment('m1', seg('a'), send);
    expect(pendingSegments('m1').value).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(posts).toHaveLength(2);
    expect(pendingSegments('m1').value).toHaveLength(0);
  });

  it('waits as long as a 429 asks before trying again', async () => {
    script = [new RateLimitError(12_000)];
    await uploadSegment('m1', seg('a'), send);
    await vi.advanceTimersByTimeAsync(11_999);
    expect(posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(posts).toHaveLength(2);
  });

  it('gives up on any other 4xx at once and logs it', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    script = [new ApiError(400, 'bad segment')];
    await uploadSegment('m1', seg('a'), send);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(posts).toHaveLength(1);
    expect(pendingSegments('m1').value).toEqual([]);
    expect(warn).toHaveBeenCalledWith('transcript segment refused:', expect.any(ApiError));
  });

  it('retries the pending ones in the order they were made, stopping the round at the first that fails again', async () => {
    script = [down(), down(), down()];
    await Promise.all(['one', 'two', 'three'].map((t) => uploadSegment('m1', seg(t), send)));
    expect(pendingSegments('m1').value.map((s) => s.text)).toEqual(['one', 'two', 'three']);
    script = [undefined, down()];
    await vi.advanceTimersByTimeAsync(2_000);
    expect(posts.slice(3).map((p) => p.text)).toEqual(['one', 'two']);
    expect(pendingSegments('m1').value.map((s) => s.text)).toEqual(['two', 'three']);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(posts.slice(5).map((p) => p.text)).toEqual(['two', 'three']);
    const ids = new Map<string, Set<string>>();
    for (const p of posts) ids.set(p.text, (ids.get(p.text) ?? new Set()).add(p.mutationId));
    expect([...ids.values()].map((s) => s.size)).toEqual([1, 1, 1]);
  });

  it('sends what waits at once when another segment of the meeting gets through, or when the browser comes online', async () => {
    script = [down()];
    await uploadSegment('m1', seg('lost'), send);
    await uploadSegment('m1', seg('next'), send);
    await settle();
    expect(posts.map((p) => p.text)).toEqual(['lost', 'next', 'lost']);
    expect(vi.getTimerCount()).toBe(0);

    script = [down()];
    await uploadSegment('m2', seg('later'), send);
    window.dispatchEvent(new Event('online'));
    await settle();
    expect(posts.map((p) => p.text).slice(3)).toEqual(['later', 'later']);
    expect(pendingSegments('m2').value).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('posts nothing while the browser reports no network', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    script = [new OfflineQueuedError()];
    await uploadSegment('m1', seg('a'), send);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(posts).toHaveLength(1);
    expect(await flushSegments('m1')).toBe(false);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    window.dispatchEvent(new Event('online'));
    await settle();
    expect(posts).toHaveLength(2);
    expect(pendingSegments('m1').value).toEqual([]);
  });
});

describe('flushSegments', () => {
  it('answers false while the service is down and true once it takes everything', async () => {
    expect(await flushSegments('none')).toBe(true);
    script = [down(), down()];
    void uploadSegment('m1', seg('a'), send);
    // The first post has not answered yet: the flush waits for it, then tries once more.
    expect(await flushSegments('m1')).toBe(false);
    expect(posts).toHaveLength(2);
    expect(await flushSegments('m1')).toBe(true);
    expect(posts).toHaveLength(3);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('keeps the meetings apart', async () => {
    script = [down()];
    await uploadSegment('m1', seg('a'), send);
    await uploadSegment('m2', seg('b'), send);
    expect(pendingSegments('m1').value.map((s) => s.text)).toEqual(['a']);
    expect(pendingSegments('m2').value).toEqual([]);
  });
});
