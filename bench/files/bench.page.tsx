// Runs inside Chromium: the Files surface over one large folder (route to the
// table's first paint, a sort toggle, a "j" press), its vault-wide search per
// keystroke, and the Search surface's result list with and without marks.
// The service is a fetch stub in the page, so no network time is counted.
import '../../web/styles/index.css';
import { render } from 'preact';
import { FilesSurface } from '../../web/files/files-surface';
import { showFolder } from '../../web/files/files-state';
import { ResultRow } from '../../web/files/search-surface';
import type { SearchResult } from '../../web/files/search-model';
import { navigate } from '../../web/foundation/routing';
import { indexVault, searchVaultFiles, vaultFiles, type VaultNode } from '../../web/foundation/vault-index';
import { benchHost } from '../bench-host';

localStorage.setItem('lyrvan.tok.access', 'bench-token');
localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
localStorage.setItem('lyrvan.active.org', 'org_bench');

/** Folder listings the stub answers, by prefix, as the JSON text the service would send. */
const listings = new Map<string, string>();
window.fetch = async (input: RequestInfo | URL) => {
  const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
  const json = (body: string) => new Response(body, { status: 200, headers: { 'Content-Type': 'application/json' } });
  if (url.pathname.endsWith('/vault/tree')) return json(listings.get(url.searchParams.get('prefix') ?? '') ?? '{"nodes":[]}');
  if (url.pathname.endsWith('/vault/file')) return new Response('a small text file\n', { status: 200, headers: { 'Content-Type': 'text/plain' } });
  return json('{}');
};

const stage = benchHost('position: relative; width: 1100px; height: 800px', { id: 'stage' });

export interface Stats {
  median: number;
  p95: number;
  max: number;
  n: number;
}

function stats(samples: number[]): Stats {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(s.length * q) - 1))];
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1], n: s.length };
}

/** A task boundary that is never clamped (unlike nested timers): Preact's queued render has run. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

/** Work done, style and layout included. */
async function settled(): Promise<void> {
  await nextTask();
  void document.body.getBoundingClientRect();
}

/** The time of the first animation frame once `test` holds (checked on every DOM change). */
function frameWhen(test: () => boolean): Promise<number> {
  return new Promise((resolve) => {
    const done = () => requestAnimationFrame(() => resolve(performance.now()));
    if (test()) return done();
    const mo = new MutationObserver(() => {
      if (!test()) return;
      mo.disconnect();
      done();
    });
    mo.observe(document.body, { childList: true, subtree: true });
  });
}

const WORDS = ['brief', 'budget', 'notes', 'review', 'retro', 'design', 'launch', 'plan', 'atlas', 'field', 'site', 'audit'];

/** `n` file names in a scrambled order, so sorting has work to do. */
function fileNames(n: number): string[] {
  const names: string[] = [];
  for (let i = 0; i < n; i++) {
    const k = (i * 7919) % n;
    names.push(`${WORDS[k % WORDS.length]}-${WORDS[(k >> 2) % WORDS.length]}-${k}.${['md', 'txt', 'pdf', 'csv'][k % 4]}`);
  }
  return names;
}

function listingOf(folder: string, names: string[]): string {
  return JSON.stringify({ nodes: names.map((name, i) => ({ path: `${folder}/${name}`, name, is_dir: false, size: 200 + ((i * 131) % 90_000) })) });
}

const collator = new Intl.Collator();
const FLOOR_STYLE = 'position: absolute; left: 0; top: 0; width: 1100px; height: 800px; overflow: auto';

/** The floor: the same listing parsed, its names sorted with one collator and written as a bare table in one fragment. */
async function floorPaint(text: string): Promise<number> {
  const host = benchHost(FLOOR_STYLE, { id: 'floor' });
  const t0 = performance.now();
  const nodes = (JSON.parse(text) as { nodes: VaultNode[] }).nodes;
  const sorted = nodes.slice().sort((a, b) => collator.compare(a.name, b.name));
  const frag = document.createDocumentFragment();
  const table = document.createElement('table');
  const body = document.createElement('tbody');
  for (const n of sorted) {
    const tr = document.createElement('tr');
    for (const cell of [n.name, n.name.slice(n.name.lastIndexOf('.') + 1).toUpperCase(), '—', String(n.size)]) {
      const td = document.createElement('td');
      td.textContent = cell;
      tr.append(td);
    }
    body.append(tr);
  }
  table.append(body);
  frag.append(table);
  host.append(frag);
  const t1 = await frameWhen(() => true);
  host.remove();
  return t1 - t0;
}

/**
 * The floor of a move: the same listing written whole as a bare table, then
 * the mark moved from row to row, scrolled into view and laid out.
 */
async function floorMoves(text: string, presses: number): Promise<number[]> {
  const host = benchHost(FLOOR_STYLE, { id: 'floor' });
  const nodes = (JSON.parse(text) as { nodes: VaultNode[] }).nodes.slice().sort((a, b) => collator.compare(a.name, b.name));
  const body = document.createElement('tbody');
  for (const n of nodes) {
    const tr = document.createElement('tr');
    for (const cell of [n.name, '—', String(n.size)]) {
      const td = document.createElement('td');
      td.textContent = cell;
      tr.append(td);
    }
    body.append(tr);
  }
  const table = document.createElement('table');
  table.append(body);
  host.append(table);
  const style = document.createElement('style');
  style.textContent = '#floor tr.is-sel td { background: #0ff3; }';
  host.append(style);
  await frameWhen(() => true);
  const rows = body.children;
  const out: number[] = [];
  for (let i = 0; i < presses; i++) {
    performance.mark('floor-start');
    const t0 = performance.now();
    rows[i]?.classList.remove('is-sel');
    rows[i + 1]?.classList.add('is-sel');
    rows[i + 1]?.scrollIntoView({ block: 'nearest' });
    await settled();
    out.push(performance.now() - t0);
    performance.mark('floor-end');
    await frameWhen(() => true);
  }
  host.remove();
  return out;
}

const rowCount = () => stage.querySelectorAll('tr[data-fpath]').length;

/** Route to the table's first paint, one sort toggle and "j" presses over a folder of `n` files. */
async function tableBench({ n, runs, presses }: { n: number; runs: number; presses: number }) {
  const names = fileNames(n);
  const text = listingOf('big', names);
  listings.set('', JSON.stringify({ nodes: [{ path: 'big', name: 'big', is_dir: true }] }));
  listings.set('big', text);
  navigate('/files');
  render(<FilesSurface />, stage);
  await indexVault(); // the page's one walk, not part of any run
  await frameWhen(() => rowCount() === 1);

  const paint: number[] = [];
  const floor: number[] = [];
  for (let run = -1; run < runs; run++) {
    showFolder('');
    await frameWhen(() => rowCount() === 1 && stage.querySelector('tr[data-fpath="big"]') !== null);
    const f = await floorPaint(text);
    const target = `big/${names[(run + 2) * 37 % n]}`;
    const t0 = performance.now();
    navigate(`/files?path=${encodeURIComponent(target)}`);
    const t1 = await frameWhen(() => stage.querySelector('tr[data-fpath^="big/"]') !== null);
    if (run >= 0) {
      paint.push(t1 - t0);
      floor.push(f);
    }
  }

  const sort: number[] = [];
  const nameHeader = () => stage.querySelector('.fl3-th-name button') as HTMLButtonElement;
  for (let i = 0; i < 10; i++) {
    const t0 = performance.now();
    nameHeader().click();
    await settled();
    sort.push(performance.now() - t0);
  }

  const press: number[] = [];
  (stage.querySelector('.fl3-list') as HTMLElement).focus();
  for (let i = 0; i < presses; i++) {
    performance.mark('press-start');
    const t0 = performance.now();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: i % 10 === 9 ? 'k' : 'j', bubbles: true, cancelable: true }));
    await settled();
    press.push(performance.now() - t0);
    performance.mark('press-end');
    // What the move leaves for the next frame (the scroll's redraw) is not part of the press.
    await frameWhen(() => true);
  }
  const drawn = rowCount();
  render(null, stage);
  const pressFloor = await floorMoves(text, presses);
  return { n, drawnRows: drawn, firstPaint: stats(paint), floor: stats(floor), sortToggle: stats(sort), press: stats(press), pressFloor: stats(pressFloor) };
}

/** Typing into "Search whole vault…" over an index of `n` files, against `searchVaultFiles` alone. */
async function searchBench({ n, rounds }: { n: number; rounds: number }) {
  listings.clear();
  navigate('/files');
  render(<FilesSurface />, stage);
  await indexVault();
  const files: VaultNode[] = fileNames(n).map((name, i) => ({ path: `projects/p${i % 40}/${name}`, name, is_dir: false, size: 1000 + i }));
  vaultFiles.value = files;
  await settled();
  const input = stage.querySelector('input[placeholder="Search whole vault…"]') as HTMLInputElement;
  const phrases = ['budget-review', 'retro', 'atlas-plan-12', 'p3', 'xqzvw'];
  const surface: number[] = [];
  const floor: number[] = [];
  const keys: Array<[string, number]> = [];
  let shown = 0;
  for (let r = 0; r < rounds; r++) {
    for (const phrase of phrases) {
      for (let i = 1; i <= phrase.length; i++) {
        const q = phrase.slice(0, i);
        performance.mark('scan-start');
        const f0 = performance.now();
        searchVaultFiles(q);
        floor.push(performance.now() - f0);
        performance.mark('scan-end');
        performance.mark('key-start');
        const t0 = performance.now();
        input.value = q;
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await settled();
        surface.push(performance.now() - t0);
        keys.push([q, surface[surface.length - 1]]);
        performance.mark('key-end');
        await frameWhen(() => true);
        shown = Math.max(shown, rowCount());
      }
      input.value = '';
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await settled();
    }
  }
  render(null, stage);
  const slowest = keys.sort((a, b) => b[1] - a[1]).slice(0, 6).map(([q, t]) => `"${q}" ${t.toFixed(0)} ms`);
  return { n, keystrokes: surface.length, mostRowsDrawn: shown, surface: stats(surface), floor: stats(floor), slowest };
}

/** 200 results with 300-character snippets, drawn with a five-term query and with none. */
async function resultsBench({ runs }: { runs: number }) {
  const filler = 'the quarterly report names the launch budget and the review of field research across the atlas plan for the studio team ';
  const results: SearchResult[] = Array.from({ length: 200 }, (_, i) => ({
    kind: 'vault_file', title: `Result ${i}`, snippet: (filler.repeat(3) + ` item ${i}`).slice(i % 20, i % 20 + 300), path: `notes/area-${i % 9}/result-${i}.md`,
    ids: 'Notes', kind_label: 'Note', node_id: `n${i}`, line: 0, char_start: 0, char_end: 0, score: 0, modified: '', size: 0, subtype: '',
    connections: i % 4 === 0 ? [{ label: 'Mira Halden', kind: 'person', path: '', node_id: 'p1' }, { label: 'Atlas', kind: 'org', path: '', node_id: 'o1' }] : [],
  }));
  const list = (query: string) => <ol class="sr-list">{results.map((r, i) => <ResultRow key={i} result={r} query={query} />)}</ol>;
  const draw = (query: string) => {
    const mark = query ? 'marked' : 'plain';
    performance.mark(`${mark}-start`);
    const t0 = performance.now();
    render(list(query), stage);
    void stage.getBoundingClientRect();
    const ms = performance.now() - t0;
    performance.mark(`${mark}-end`);
    render(null, stage);
    return ms;
  };
  const marked: number[] = [];
  const plain: number[] = [];
  let marks = 0;
  for (let i = -3; i < runs; i++) {
    const a = draw('quarterly launch budget review atlas');
    if (i === 0) {
      render(list('quarterly launch budget review atlas'), stage);
      marks = stage.querySelectorAll('mark.sr-hi').length;
      render(null, stage);
    }
    const b = draw('');
    if (i >= 0) {
      marked.push(a);
      plain.push(b);
    }
    await nextTask();
  }
  return { results: results.length, marks, marked: stats(marked), plain: stats(plain) };
}

const benches = { tableBench, searchBench, resultsBench };
(window as unknown as { benches: typeof benches }).benches = benches;
(window as unknown as { benchReady: boolean }).benchReady = true;
