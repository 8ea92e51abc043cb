import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { readEventStream } from './event-stream';

function streamOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  let i = 0;
  return new ReadableStream({
    pull(controller) {
      if (i < chunks.length) controller.enqueue(chunks[i++]);
      else controller.close();
    },
  });
}

async function collect(chunks: Uint8Array[]): Promise<string[]> {
  const out: string[] = [];
  for await (const e of readEventStream(streamOf(chunks))) out.push(e);
  return out;
}

function cut(bytes: Uint8Array, positions: number[]): Uint8Array[] {
  const points = [...new Set(positions)].sort((a, b) => a - b);
  const parts: Uint8Array[] = [];
  let at = 0;
  for (const p of points) {
    parts.push(bytes.subarray(at, p));
    at = p;
  }
  parts.push(bytes.subarray(at));
  return parts;
}

// Independent reading of the same framing, on the whole text at once.
function reference(text: string): string[] {
  const blocks = text.split('\n\n');
  blocks.pop(); // the text after the last pair is never an event
  return blocks
    .map((b) => b.split('\n').filter((l) => l.startsWith('data: ')).map((l) => l.slice(6)))
    .filter((lines) => lines.length > 0)
    .map((lines) => lines.join('\n'));
}

const BODY =
  'data: {"chat_id":"c1"}\n\n' +
  ': a comment line\nevent: delta\nid: 7\ndata: {"delta":"Grüße, 世界 🌍"}\n\n' +
  'data: first line\ndata: second line\n\n' +
  'event: ping\n\n' +
  'data:no-space is not a data line\n\n' +
  'data: \n\n' +
  'data: {"done":true}\n\n' +
  'data: {"cut":"off"}';

describe('readEventStream', () => {
  const bytes = new TextEncoder().encode(BODY);
  const expected = ['{"chat_id":"c1"}', '{"delta":"Grüße, 世界 🌍"}', 'first line\nsecond line', '', '{"done":true}'];

  it('reads the events of a body in one piece, dropping the unterminated last one', async () => {
    expect(reference(BODY)).toEqual(expected);
    expect(await collect([bytes])).toEqual(expected);
  });

  it('yields the same events when the body is split at any byte position', async () => {
    for (let p = 0; p <= bytes.length; p++) {
      expect(await collect(cut(bytes, [p]))).toEqual(expected);
    }
  });

  it('yields the same events for any split into many pieces, including one byte at a time', async () => {
    expect(await collect(Array.from(bytes, (b) => Uint8Array.of(b)))).toEqual(expected);
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.oneof(fc.constantFrom('data: ', '\n', '\n\n', 'é', '😀', '世', 'event: x', ':'), fc.string()), { maxLength: 40 }),
        fc.array(fc.nat(), { maxLength: 12 }),
        async (pieces, points) => {
          const text = pieces.join('');
          const body = new TextEncoder().encode(text);
          const events = await collect(cut(body, points.map((p) => p % (body.length + 1))));
          expect(events).toEqual(reference(text));
        },
      ),
      { numRuns: 300 },
    );
  });

  it('stops reading and releases the body when the caller stops early', async () => {
    let cancelled = false;
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(new TextEncoder().encode('data: 1\n\ndata: 2\n\n'));
      },
      cancel() {
        cancelled = true;
      },
    });
    for await (const e of readEventStream(body)) {
      expect(e).toBe('1');
      break;
    }
    expect(cancelled).toBe(true);
  });
});
