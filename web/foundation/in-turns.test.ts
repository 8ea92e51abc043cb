import { describe, expect, it } from 'vitest';
import { mapInTurns } from './in-turns';

/** Lets every queued promise reaction run. */
async function settle() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

function gate() {
  let resolve!: (v: string) => void;
  const promise = new Promise<string>((r) => (resolve = r));
  return { promise, resolve };
}

describe('mapInTurns', () => {
  it('keeps at most `limit` calls pending, starts the next as one ends, and answers in item order', async () => {
    const gates = Array.from({ length: 5 }, gate);
    const started: number[] = [];
    const run = mapInTurns(['a', 'b', 'c', 'd', 'e'], 2, (item, i) => {
      started.push(i);
      return gates[i].promise.then((v) => `${item}${v}`);
    });
    await settle();
    expect(started).toEqual([0, 1]);
    gates[1].resolve('1');
    await settle();
    expect(started).toEqual([0, 1, 2]);
    for (const i of [4, 3, 2, 0]) gates[i].resolve(String(i));
    expect(await run).toEqual(['a0', 'b1', 'c2', 'd3', 'e4']);
  });

  it.each([[0], [-3], [Number.NaN], [10]])('runs every item with a limit of %s', async (limit) => {
    expect(await mapInTurns([1, 2, 3], limit, async (n) => n * 2)).toEqual([2, 4, 6]);
  });

  it('answers an empty list at once', async () => {
    expect(await mapInTurns([], 4, async () => 1)).toEqual([]);
  });
});
