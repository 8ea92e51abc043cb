// Research briefs in Node against the local service on loopback.
//
// 1. loadBriefs over 500 and 1,000 briefs (each a record of about 4 KB),
//    next to the floor measured in the same run: the bare folder listing
//    and the same raw reads, all at once, bodies read as text and nothing
//    more. Targets: at most 1.2× the floor at 500; 1,000 briefs at most 2.2×
//    the 500 figure.
// 2. Citation numbering: 3,000 and 30,000 citation events of 10 citations
//    each, half of them repeats of earlier ones. Target: the cost per
//    citation at 30,000 events within 1.3× of that at 3,000.
//
//   node --expose-gc node_modules/vite-node/vite-node.mjs bench/research/briefs.bench.ts
// (plain `npx vite-node` works too; without --expose-gc no collection runs between rounds)

import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { startFakeService } from '../../tests/fake-service/server.mjs';

const ROUNDS = 15;
const TOKEN = 'plx_local_sample_token_mira';
const FOLDER = 'documents/registry/briefs';

// The page's globals that the API client reads: storage and an address.
const store = new Map<string, string>();
Object.assign(globalThis, {
  localStorage: {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, String(v)),
    removeItem: (k: string) => void store.delete(k),
    clear: () => store.clear(),
    key: (i: number) => [...store.keys()][i] ?? null,
    get length() {
      return store.size;
    },
  },
  location: new URL('http://127.0.0.1/'),
});

const svc = await startFakeService();
store.set('lyrvan.api.base', svc.url);
store.set('lyrvan.tok.access', TOKEN);
store.set('lyrvan.tok.expires_at', String(Date.now() + 864e5));

const briefs = await import('../../web/research/briefs');
const { SourceNumbering } = await import('../../web/research/research-turn');

function sampleBrief(i: number) {
  const sources = Array.from({ length: 6 }, (_, k) => ({
    n: k + 1, origin: k % 2 ? 'web' : 'vault', title: `Source ${i}.${k} on streaming latency`,
    meta: k % 2 ? 'bench.example · 2026' : `notes/research/s${i}-${k}.md`, ref: k % 2 ? `https://bench.example/${i}/${k}` : `notes/research/s${i}-${k}.md`,
  }));
  const b = briefs.normalizeBrief({
    id: `rb-bench-${i}`, title: `Brief ${i}: streaming latency and its budget`, question: `How does latency budget ${i} split?`,
    summary: 'The budget splits three ways [1] and batching past 120 ms erodes responsiveness [2].',
    findings: ['p95 under 2 s is achievable [1]', 'Vendor A trails Vendor B by 340 ms [2]', 'Batching past 120 ms hurts [3]'],
    sections: [1, 2, 3].map((s) => ({ h: `Synthesis ${s}`, body: ['Evidence for the claim ', { cite: s }, ' and its implication ', { cite: s + 1 }, '.'] })),
    sources, scope: ['web', 'docs', 'vault'], date: 'Dec 14, 2026', tokens: '1,204 tokens', author: 'Mira Halden · Lyrvan', live: true,
  });
  return briefs.briefJson({ ...b, markdown: briefs.renderBriefMarkdown(b) });
}

const orgs = { 500: 'org_northwind', 1000: 'org_fernhill' } as const;
for (const [count, org] of Object.entries(orgs)) {
  const files: Record<string, { content: Buffer; modified: string }> = {};
  for (let i = 0; i < Number(count); i++) files[`${FOLDER}/rb-bench-${i}.json`] = { content: Buffer.from(sampleBrief(i)), modified: new Date(0).toISOString() };
  svc.data.vault[org] = files;
}

const auth = { Authorization: 'Bearer ' + TOKEN };

async function floor(org: string, expected: number): Promise<number> {
  const t = performance.now();
  const res = await fetch(`${svc.url}/api/mobile/vault/tree?prefix=${encodeURIComponent(FOLDER)}&org=${org}`, { headers: { ...auth, Accept: 'application/json' } });
  const { nodes } = (await res.json()) as { nodes: Array<{ path: string }> };
  const bodies = await Promise.all(
    nodes.map((n) => fetch(`${svc.url}/api/mobile/vault/file?path=${encodeURIComponent(n.path)}&org=${org}`, { headers: auth }).then((r) => r.text())),
  );
  const ms = performance.now() - t;
  if (bodies.length !== expected) throw new Error(`floor read ${bodies.length}`);
  return ms;
}

async function load(org: string, expected: number): Promise<number> {
  store.set('lyrvan.active.org', org);
  const t = performance.now();
  const list = await briefs.loadBriefs();
  const ms = performance.now() - t;
  if (list.length !== expected || list.some((b) => b.sources.length !== 6)) throw new Error(`loadBriefs gave ${list.length}`);
  return ms;
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

/**
 * Rounds of floor and load at both sizes, each round run back to back, so a
 * busy spell of the machine weighs on both sides of a ratio alike; the ratios
 * are the medians of the rounds' own ratios.
 */
async function loadFigures() {
  const sizes = [500, 1000] as const;
  for (let i = 0; i < 3; i++) for (const n of sizes) {
    await floor(orgs[n], n);
    await load(orgs[n], n);
  }
  const rounds: Array<Record<string, number>> = [];
  for (let i = 0; i < ROUNDS; i++) {
    const r: Record<string, number> = {};
    for (const n of sizes) {
      r[`floor${n}`] = await floor(orgs[n], n);
      r[`load${n}`] = await load(orgs[n], n);
    }
    rounds.push(r);
  }
  const col = (k: string) => rounds.map((r) => r[k]);
  const size = (n: number) => ({
    briefs: n, loadMs: median(col(`load${n}`)), floorMs: median(col(`floor${n}`)),
    ratio: median(rounds.map((r) => r[`load${n}`] / r[`floor${n}`])), loadSamples: col(`load${n}`), floorSamples: col(`floor${n}`),
  });
  return { at500: size(500), at1000: size(1000), growth: median(rounds.map((r) => r.load1000 / r.load500)) };
}

/** Events of 10 citations: 5 new ones and 5 repeats of earlier ones, spread over the list so far. */
function citationEvents(events: number) {
  const out: Array<Array<{ path?: string; url?: string; title?: string; excerpt?: string }>> = [];
  let made = 0;
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  for (let e = 0; e < events; e++) {
    const ev = [];
    for (let k = 0; k < 5; k++) {
      const i = made++;
      ev.push(i % 3 === 0 ? { url: `https://bench.example/doc/${i}` } : i % 3 === 1 ? { path: `notes/research/n${i}.md`, title: `Note ${i}` } : { excerpt: `An excerpt of source ${i} that runs past sixty characters of text.` });
    }
    for (let k = 0; k < 5; k++) {
      const i = made > 5 ? next() % (made - 5) : 0;
      ev.push(i % 3 === 0 ? { url: `https://bench.example/doc/${i}` } : i % 3 === 1 ? { path: `notes/research/n${i}.md` } : { excerpt: `An excerpt of source ${i} that runs past sixty characters of text.` });
    }
    out.push(ev);
  }
  return out;
}

const gc = (globalThis as { gc?: () => void }).gc;

/**
 * The numbering of every event, next to its floor in the same run: the same
 * keys looked up in and entered into a bare Map, the same records pushed.
 * Both grow past what the caches hold at 30,000 events; the floor shows how
 * much of the per-citation cost that alone adds.
 */
function numberingFigures(events: number) {
  const input = citationEvents(events);
  const run = () => {
    gc?.();
    const t = performance.now();
    const n = new SourceNumbering([]);
    for (const ev of input) n.add(ev);
    const ms = performance.now() - t;
    if (n.list.length !== events * 5) throw new Error(`numbered ${n.list.length}`);
    return ms;
  };
  const bare = () => {
    gc?.();
    const t = performance.now();
    const keys = new Map<string, number>();
    const list: Array<{ n: number; origin: string; title: string; meta: string; ref: string }> = [];
    for (const ev of input) {
      for (const c of ev) {
        const key = c.path || c.url || c.excerpt || '';
        if (keys.has(key)) continue;
        keys.set(key, list.length + 1);
        list.push({ n: list.length + 1, origin: 'vault', title: key, meta: key, ref: key });
      }
    }
    const ms = performance.now() - t;
    if (list.length !== events * 5) throw new Error(`floor numbered ${list.length}`);
    return ms;
  };
  for (let i = 0; i < 3; i++) {
    run();
    bare();
  }
  const samples: number[] = [];
  const floorSamples: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    samples.push(run());
    floorSamples.push(bare());
  }
  const per = (ms: number) => (ms * 1e6) / (events * 10);
  return {
    events, citations: events * 10, ms: median(samples), floorMs: median(floorSamples),
    nsPerCitation: per(median(samples)), floorNsPerCitation: per(median(floorSamples)), samples, floorSamples,
  };
}

try {
  const small = numberingFigures(3_000);
  const large = numberingFigures(30_000);
  const { at500, at1000, growth } = await loadFigures();
  for (const x of [at500, at1000]) {
    console.log(`loadBriefs ${String(x.briefs).padStart(5)} briefs  ${x.loadMs.toFixed(1).padStart(7)} ms  floor ${x.floorMs.toFixed(1).padStart(7)} ms  ratio ${x.ratio.toFixed(2)}x`);
  }
  console.log(`loadBriefs 500 vs floor: ${at500.ratio.toFixed(2)}x (target <= 1.2x) ${at500.ratio <= 1.2 ? 'PASS' : 'FAIL'}`);
  console.log(`loadBriefs 1000 vs 500: ${growth.toFixed(2)}x (target <= 2.2x) ${growth <= 2.2 ? 'PASS' : 'FAIL'}`);

  const perCitation = large.nsPerCitation / small.nsPerCitation;
  for (const x of [small, large]) {
    console.log(`numbering ${String(x.events).padStart(6)} events  ${x.ms.toFixed(1).padStart(7)} ms  ${x.nsPerCitation.toFixed(0).padStart(5)} ns per citation  (floor ${x.floorNsPerCitation.toFixed(0)} ns)`);
  }
  const floorGrowth = large.floorNsPerCitation / small.floorNsPerCitation;
  console.log(`per-citation cost 30,000 vs 3,000: ${perCitation.toFixed(2)}x (target <= 1.3x) ${perCitation <= 1.3 ? 'PASS' : 'FAIL'}; the floor's: ${floorGrowth.toFixed(2)}x`);

  mkdirSync('bench/results', { recursive: true });
  writeFileSync('bench/results/research-briefs.json', JSON.stringify({
    load: [at500, at1000], loadGrowth: growth, targets: { loadRatio: 1.2, loadGrowth: 2.2, perCitation: 1.3 },
    numbering: [small, large], perCitation, floorPerCitation: floorGrowth,
  }, null, 2));
} finally {
  await svc.close();
}
