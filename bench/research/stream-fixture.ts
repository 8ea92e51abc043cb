// The streamed research answer of the stream bench: per 30 KB, headings,
// paragraphs and lists with 300 "[n]" markers, one table and one code block
// with a language label (whose "sources[1]" must stay code), cut into equal
// deltas and framed as the local service sends them.

export const SOURCE_COUNT = 12;

/** The sources the answer cites, web pages and vault notes by turns. */
export const CITATIONS = Array.from({ length: SOURCE_COUNT }, (_, i) =>
  i % 2
    ? { path: `notes/research/interview-${i + 1}.md`, title: `Interview notes ${i + 1}`, excerpt: 'latency budget' }
    : { url: `https://bench.example/report-${i + 1}`, title: `Latency report ${i + 1}`, origin: 'web', meta: 'bench.example · 2026' },
);

const cite = (k: number) => `[${(k % SOURCE_COUNT) + 1}]`;

/** One part of about 1 KB holding exactly ten markers, numbered from `k`. */
function part(i: number, k: number): string {
  const c = (j: number) => cite(k + j);
  return (
    `## Finding ${i + 1}: the latency budget of stage ${i + 1}\n\n` +
    `Stage ${i + 1} spends most of its budget before the first token ${c(0)}, and the vendors differ by about ${120 + i} ms at p95 ${c(1)}. ` +
    `The interviews put the tolerable wait near **two seconds** ${c(2)}, which leaves little room for batching ${c(3)}.\n\n` +
    `Across the ${i + 4} teams interviewed, the answers agree on the order of the stages but not on their weight: product teams count ` +
    `the wait until the first word is heard, platform teams the wait until the last one, and both groups name the model's first token ` +
    `as the share they can least control from their own side of the pipeline, whatever the vendor promises in its published figures.\n\n` +
    `- Streaming the first sentence early cuts the perceived wait ${c(4)}\n` +
    `- Batching past 120 ms erodes responsiveness *sharply* ${c(5)}\n` +
    `- Caching the prompt prefix saves a round trip ${c(6)}\n\n` +
    `1. Measure the budget per stage ${c(7)}\n` +
    `2. Hold each stage to its share, see \`budget.md\` ${c(8)}\n\n` +
    `> The budget splits three ways, and the network is the smallest share ${c(9)}.\n\n`
  );
}

function table(i: number): string {
  const rows = Array.from({ length: 8 }, (_, r) => `| Vendor ${String.fromCharCode(65 + r)} | ${300 + r * 20 + i} ms | ${900 + r * 45} ms | ${r % 2 ? 'yes' : 'no'} |`);
  return `| Vendor | p50 | p95 | Streams |\n| --- | ---: | ---: | :---: |\n${rows.join('\n')}\n\n`;
}

function code(i: number): string {
  return (
    '```ts\n' +
    `// Budget ${i}: what each stage may spend, in milliseconds.\n` +
    'export function budget(total: number, sources: number[]): Map<string, number> {\n' +
    '  const share = new Map<string, number>();\n' +
    '  share.set("network", total * 0.2 + sources[1]);\n' +
    '  share.set("model", total * 0.6);\n' +
    '  share.set("speech", total - share.get("network")! - share.get("model")!);\n' +
    '  return share;\n' +
    '}\n' +
    '```\n\n'
  );
}

/** About `kb` KB of answer: thirty parts per 30 KB, a table after the tenth and code after the twentieth. */
export function researchAnswer(kb: number): string {
  const parts = Math.round(kb);
  let out = '# Streaming voice AI: the 2026 latency landscape\n\n';
  for (let i = 0; i < parts; i++) {
    out += part(i, i * 10);
    if (i % 30 === 9) out += table(i);
    if (i % 30 === 19) out += code(i);
  }
  return out;
}

/** The text cut into `deltas` pieces of (nearly) equal length. */
export function cutIntoDeltas(text: string, deltas: number): string[] {
  const out: string[] = [];
  for (let d = 0; d < deltas; d++) out.push(text.slice(Math.floor((d * text.length) / deltas), Math.floor(((d + 1) * text.length) / deltas)));
  return out.filter(Boolean);
}

/** An event as the service frames it on the wire. */
export const frame = (ev: unknown) => `data: ${JSON.stringify(ev)}\n\n`;

/**
 * The scripted stream of one turn, and where on the wire its last delta
 * ends (bytes from the start of the body).
 */
export function researchStream(text: string, deltas: number) {
  const events: unknown[] = [
    { chat_id: 'cht_bench' },
    { kind: 'tool_call', tool: 'web_search', summary: 'Searching the web' },
    { citations: CITATIONS },
    ...cutIntoDeltas(text, deltas).map((delta) => ({ delta })),
  ];
  const bytes = (evs: unknown[]) => evs.reduce<number>((n, ev) => n + Buffer.byteLength(frame(ev)), 0);
  const lastDeltaEnds = bytes(events);
  const deltaBytes = lastDeltaEnds - bytes(events.slice(0, 3));
  events.push({ done: true });
  return { events, lastDeltaEnds, deltaBytes };
}
