// Cost per API request of the token path: `authHeaders` (the stored token and
// expiry read through the secure store, the active organisation) over an
// in-memory shell bridge, so the figure is the page's own work without the
// native round trip. Also with a long token split over several credential
// entries, and the whole `apiGet` with a fetch that answers at once.
//
//   npx vite-node bench/foundation/token-path.bench.ts

import { mkdirSync, writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

import { installLocalStorage } from '../node-storage';

const kv = new Map<string, string>();
const g = globalThis as unknown as { window: Record<string, unknown> };
const local = installLocalStorage();
g.window = globalThis as unknown as Record<string, unknown>;
g.window.__LYRVAN_IPC__ = {
  invoke: async (cmd: string, args: { key: string; value?: string }) => {
    if (cmd === 'kv_get') return kv.get(args.key) ?? null;
    if (cmd === 'kv_set') {
      if ((args.value ?? '').length > 1280) throw "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
      kv.set(args.key, args.value ?? '');
      return null;
    }
    if (cmd === 'kv_delete') {
      kv.delete(args.key);
      return null;
    }
    throw `unknown command ${cmd}`;
  },
  callback: () => 0,
  uncallback: () => {},
};
local.set('lyrvan.active.org', 'org_northwind');

const { authHeaders, apiGet } = await import('../../web/foundation/api');
const { secureStore } = await import('../../web/foundation/secure-store');

function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[s.length >> 1];
}

async function perOp(label: string, n: number, op: () => Promise<unknown>) {
  for (let i = 0; i < 2000; i++) await op();
  const rounds: number[] = [];
  for (let r = 0; r < 9; r++) {
    const t = performance.now();
    for (let i = 0; i < n; i++) await op();
    rounds.push(((performance.now() - t) * 1e6) / n);
  }
  const ns = median(rounds);
  console.log(`${label.padEnd(60)} ${(ns / 1000).toFixed(2).padStart(7)} µs per request`);
  return { name: label, nsPerOp: ns };
}

const figures = [];
await secureStore.set('lyrvan.tok.access', 'at_' + 'a'.repeat(40));
await secureStore.set('lyrvan.tok.expires_at', String(Date.now() + 3_600_000));
figures.push(await perOp('authHeaders, 43-character token', 20_000, authHeaders));
await secureStore.set('lyrvan.tok.access', 'eyJ' + 'b'.repeat(3000));
figures.push(await perOp('authHeaders, 3,003-character token in 3 entries', 20_000, authHeaders));
const ok = new Response('{"ok":true}');
g.window.fetch = async () => ok.clone();
(globalThis as { fetch: unknown }).fetch = g.window.fetch;
figures.push(await perOp('apiGet with an instant fetch (headers, request, JSON)', 10_000, () => apiGet('/api/mobile/me')));

mkdirSync('bench/results', { recursive: true });
writeFileSync('bench/results/foundation-token-path.json', JSON.stringify({ figures }, null, 2));
