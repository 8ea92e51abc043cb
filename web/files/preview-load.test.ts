import { describe, expect, it } from 'vitest';
import { readTextStart } from './preview-load';

/** A body of `pieces`, counting the pieces read and whether the reader cancelled. */
function body(pieces: Uint8Array[]) {
  const seen = { pulled: 0, cancelled: false };
  let i = 0;
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (i === pieces.length) return controller.close();
      seen.pulled++;
      controller.enqueue(pieces[i++]);
    },
    cancel() {
      seen.cancelled = true;
    },
  }, { highWaterMark: 0 });
  return { res: new Response(stream), seen };
}

const bytes = (s: string) => new TextEncoder().encode(s);

describe('readTextStart', () => {
  it('stops reading once it has the preview, and cancels the rest', async () => {
    const pieces = Array.from({ length: 100 }, () => bytes('x'.repeat(1000)));
    const { res, seen } = body(pieces);
    const text = await readTextStart(res, 20_000);
    expect(text).toHaveLength(20_000);
    expect(seen.pulled).toBe(20);
    expect(seen.cancelled).toBe(true);
  });

  it('decodes characters split across pieces', async () => {
    const all = bytes('naïve — 😀 done');
    const pieces = Array.from(all, (b) => Uint8Array.of(b));
    const { res, seen } = body(pieces);
    expect(await readTextStart(res, 20_000)).toBe('naïve — 😀 done');
    expect(seen.cancelled).toBe(false);
  });

  it('reads an empty body as empty text', async () => {
    expect(await readTextStart(body([]).res)).toBe('');
    expect(await readTextStart(new Response(null))).toBe('');
  });
});
