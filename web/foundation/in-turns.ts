// Many requests of one kind (every file of a folder) sent a few at a time.
// A page that starts thousands of fetches at once has some of them refused
// by the browser, which the caller cannot tell from a missing file.

/**
 * Calls `fn` on every item with at most `limit` calls pending at once, the
 * next item starting as soon as one finishes; the results in the items'
 * order, whatever order the calls finish in. `fn` should not reject: the
 * first rejection rejects the whole, while the other calls run on.
 */
export async function mapInTurns<T, R>(items: readonly T[], limit: number, fn: (item: T, index: number) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await fn(items[i], i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(Math.max(1, Math.floor(limit) || 1), items.length) }, worker));
  return results;
}
