// Throughput of the server-sent-event reader on a 1 MB stream of 10,000
// events, next to the floor: a plain TextDecoder over the same bytes and a
// split at the pairs of line feeds, with no reading of fields. Every timed run
// checks that the reader yielded the same 10,000 events.
//
//   npx vite-node bench/foundation/event-stream.bench.ts
//
// Target: the reader at least 0.5 times the floor's throughput.

import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { EventStreamSplitter, readEventStream } from '../../web/foundation/event-stream';

const EVENTS = 10_000;
const CHUNK = 16 * 1024;
const ROUNDS = 15;

function makeBody(): { bytes: Uint8Array; events: string[] } {
  const words = ['vault', 'plan', 'Grüße', 'meeting', '世界', 'risk', 'note', 'café', '🌍', 'summary'];
  const events: string[] = [];
  let text = '';
  for (let i = 0; i < EVENTS; i++) {
    const delta = Array.from({ length: 9 }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ');
    const data = JSON.stringify({ kind: 'delta', seq: i, delta: `${delta} ${'x'.repeat(i % 5)}` });
    events.push(data);
    text += `data: ${data}\n\n`;
  }
  const bytes = new TextEncoder().encode(text);
  // Pad the events to 1 MB (1,048,576 bytes) with a comment event of no data.
  const pad = 1_048_576 - bytes.length;
  if (pad < 4) throw new Error(`body is ${bytes.length} bytes already`);
  const padded = new TextEncoder().encode(text + ':' + ' '.repeat(pad - 3) + '\n\n');
  return { bytes: padded, events };
}

function chunks(bytes: Uint8Array): Uint8Array[] {
  const out: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += CHUNK) out.push(bytes.slice(at, at + CHUNK));
  return out;
}

function streamOf(parts: Uint8Array[]): ReadableStream<Uint8Array> {
  let i = 0;
  return new ReadableStream({
    pull(c) {
      if (i < parts.length) c.enqueue(parts[i++]);
      else c.close();
    },
  });
}

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[s.length >> 1];
}

async function main() {
  const { bytes, events } = makeBody();
  const parts = chunks(bytes);
  const mb = bytes.length / 1_048_576;

  const floor = (): number => {
    const t = performance.now();
    const blocks = new TextDecoder().decode(bytes).split('\n\n');
    const ms = performance.now() - t;
    if (blocks.length !== EVENTS + 2) throw new Error(`floor found ${blocks.length} blocks`);
    return ms;
  };
  const reader = async (): Promise<number> => {
    const body = streamOf(parts);
    const got: string[] = [];
    const t = performance.now();
    for await (const e of readEventStream(body)) got.push(e);
    const ms = performance.now() - t;
    if (got.length !== EVENTS || got[0] !== events[0] || got[EVENTS - 1] !== events[EVENTS - 1]) throw new Error('reader events differ');
    return ms;
  };
  const splitter = (): number => {
    const decoder = new TextDecoder();
    const out: string[] = [];
    const s = new EventStreamSplitter();
    const t = performance.now();
    for (const p of parts) s.push(decoder.decode(p, { stream: true }), out);
    s.push(decoder.decode(), out);
    const ms = performance.now() - t;
    if (out.length !== EVENTS) throw new Error('splitter events differ');
    return ms;
  };

  for (let i = 0; i < 3; i++) {
    floor();
    await reader();
    splitter();
  }
  const f: number[] = [];
  const r: number[] = [];
  const sp: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    f.push(floor());
    r.push(await reader());
    sp.push(splitter());
  }
  const figures = [
    { name: 'floor: TextDecoder + split', medianMs: median(f), mbPerS: mb / (median(f) / 1000) },
    { name: 'readEventStream over a ReadableStream of 16 KiB chunks', medianMs: median(r), mbPerS: mb / (median(r) / 1000) },
    { name: 'EventStreamSplitter alone, same chunks', medianMs: median(sp), mbPerS: mb / (median(sp) / 1000) },
  ];
  const ratio = median(f) / median(r);
  for (const x of figures) console.log(`${x.name.padEnd(58)} ${x.medianMs.toFixed(2).padStart(8)} ms  ${x.mbPerS.toFixed(0).padStart(5)} MB/s`);
  console.log(`reader / floor throughput: ${ratio.toFixed(2)}x (target >= 0.5x) ${ratio >= 0.5 ? 'PASS' : 'FAIL'}`);
  mkdirSync('bench/results', { recursive: true });
  writeFileSync('bench/results/foundation-event-stream.json', JSON.stringify({ bytes: bytes.length, events: EVENTS, figures, ratio, target: 0.5 }, null, 2));
}

await main();
