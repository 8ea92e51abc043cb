// Runs inside Chromium: one crawl of the note graph against the local
// service, or its floor (the same listings, then the same files read by six
// bare fetch loops), or the graph's queries. The page is fresh for every
// crawl, since the graph crawls once per page.
type Graph = typeof import('../../web/notes/note-graph');

interface Target {
  base: string;
  org: string;
  token: string;
}

function pointAt({ base, org, token }: Target): void {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', base);
  localStorage.setItem('lyrvan.tok.access', token);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', org);
}

async function crawl(target: Target) {
  pointAt(target);
  const g: Graph = await import('../../web/notes/note-graph');
  let publishes = 0;
  const stop = g.noteGraph.subscribe(() => publishes++);
  performance.mark('crawl-start');
  const t0 = performance.now();
  await g.buildNoteGraph();
  const ms = performance.now() - t0;
  performance.mark('crawl-end');
  stop();
  const entries = [...g.noteGraph.value.values()];
  return { ms, entries: entries.length, withTags: entries.filter((e) => e.tags.length > 0).length, publishes: publishes - 1 };
}

/** The same requests with nothing around them: listings one after another, then six readers. */
async function floor({ base, org, token }: Target) {
  const headers = { Authorization: `Bearer ${token}`, 'X-Lyrvan-Active-Org': org };
  const q = `&org=${encodeURIComponent(org)}`;
  const t0 = performance.now();
  const files: string[] = [];
  const queue = ['notes'];
  for (let head = 0; head < queue.length && files.length < 250; head++) {
    const res = await fetch(`${base}/api/mobile/vault/tree?prefix=${encodeURIComponent(queue[head])}${q}`, { headers, credentials: 'include' });
    const { nodes } = (await res.json()) as { nodes: Array<{ path: string; name: string; is_dir: boolean }> };
    for (const n of nodes) {
      if (n.is_dir) queue.push(n.path);
      else if (n.name.toLowerCase().endsWith('.md') && files.length < 250) files.push(n.path);
    }
  }
  let next = 0;
  let bytes = 0;
  const reader = async () => {
    while (next < files.length) {
      const res = await fetch(`${base}/api/mobile/vault/file?path=${encodeURIComponent(files[next++])}${q}`, { headers, credentials: 'include' });
      bytes += (await res.text()).length;
    }
  };
  await Promise.all(Array.from({ length: Math.min(6, files.length) }, reader));
  return { ms: performance.now() - t0, entries: files.length, bytes };
}

/** Milliseconds per call (median of the samples), after a warm-up; each sample a batch of at least 10 ms. */
function perCall(fn: () => unknown, samples = 15, minBatchMs = 10): number {
  for (let i = 0; i < 50; i++) fn();
  let batch = 1;
  for (;;) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) fn();
    if (performance.now() - t0 >= minBatchMs || batch >= 1 << 20) break;
    batch *= 2;
  }
  const out: number[] = [];
  for (let s = 0; s < samples; s++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) fn();
    out.push((performance.now() - t0) / batch);
  }
  return out.sort((a, b) => a - b)[out.length >> 1];
}

/** The queries over graphs of each size, filled by saves of sample notes. */
async function queries(sizes: number[]) {
  localStorage.clear();
  const g: Graph = await import('../../web/notes/note-graph');
  const out: Array<Record<string, number>> = [];
  const max = Math.max(...sizes);
  const name = (i: number) => `n${String(i).padStart(4, '0')}`;
  let filled = 0;
  for (const size of [...sizes].sort((a, b) => a - b)) {
    // Built in one step: a save per note would copy the map each time.
    const map = new Map(g.noteGraph.peek());
    for (; filled < size; filled++) {
      const i = filled;
      const path = `notes/f${String(i % 40).padStart(2, '0')}/${name(i)}.md`;
      map.set(path, {
        path,
        name: name(i),
        outgoing: [name((i + 1) % max), name((i * 7 + 3) % max), 'hub'],
        tags: [`topic-${i % 50}`, i % 2 ? 'Shared' : 'shared', `batch-${i % 7}`],
      });
    }
    g.noteGraph.value = map;
    const last = name(size - 1);
    const checks = {
      tagCounts: g.tagCounts().length,
      backlinksHub: g.backlinksTo(' HUB ').length,
      resolveLast: g.resolveNote(last.toUpperCase()) ? 1 : 0,
    };
    out.push({
      entries: size,
      ...checks,
      tagCountsMs: perCall(() => g.tagCounts()),
      backlinksToMs: perCall(() => g.backlinksTo(' HUB ', 'notes/f00/n0000.md')),
      resolveNoteMs: perCall(() => g.resolveNote(last)),
      resolveMissingMs: perCall(() => g.resolveNote('missing')),
    });
  }
  return out;
}

Object.assign(window, { benches: { crawl, floor, queries }, benchReady: true });
