import { describe, expect, it, vi } from 'vitest';
import { newestOnly } from './newest-only';
import { perFrame } from './per-frame';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('newestOnly', () => {
  it('applies only the newest answer, whatever order they arrive in', async () => {
    const gate = newestOnly();
    const a = deferred<string>();
    const b = deferred<string>();
    const first = gate.run(() => a.promise);
    const second = gate.run(() => b.promise);
    b.resolve('B');
    a.resolve('A');
    expect(await second).toEqual({ current: true, value: 'B' });
    expect(await first).toEqual({ current: false });
  });

  it('swallows a stale failure, passes on a current one, and invalidate makes every ticket stale', async () => {
    const gate = newestOnly();
    const stale = gate.run(() => Promise.reject(new Error('old')));
    await expect(gate.run(() => Promise.reject(new Error('new')))).rejects.toThrow('new');
    expect(await stale).toEqual({ current: false });
    const ticket = gate.begin();
    expect(ticket.current()).toBe(true);
    gate.invalidate();
    expect(ticket.current()).toBe(false);
  });
});

describe('perFrame', () => {
  it('runs once per frame however often it is scheduled; flush runs a due task at once', () => {
    const frames: Array<() => void> = [];
    const api = { request: (cb: () => void) => frames.push(cb), cancel: vi.fn() };
    const task = vi.fn();
    const render = perFrame(task, api);
    for (let i = 0; i < 50; i++) render.schedule();
    expect(frames).toHaveLength(1);
    frames[0]();
    expect(task).toHaveBeenCalledTimes(1);
    render.flush();
    expect(task).toHaveBeenCalledTimes(1);
    render.schedule();
    render.flush();
    expect(task).toHaveBeenCalledTimes(2);
    expect(api.cancel).toHaveBeenCalledTimes(1);
    expect(render.pending).toBe(false);
  });

  it('spaced to every second frame, waits two frames from each schedule, and flush still runs it at once', () => {
    const frames: Array<() => void> = [];
    const api = { request: (cb: () => void) => frames.push(cb), cancel: vi.fn() };
    const task = vi.fn();
    const render = perFrame(task, api, 2);
    render.schedule();
    frames.shift()!();
    render.schedule();
    expect(task).not.toHaveBeenCalled();
    frames.shift()!();
    expect(task).toHaveBeenCalledTimes(1);
    render.schedule();
    render.flush();
    expect(task).toHaveBeenCalledTimes(2);
    expect(render.pending).toBe(false);
  });
});
