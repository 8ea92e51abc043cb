// Runs inside Chromium: the Notes list (or the floor, a keyed Preact list of
// the same rows as plain elements fed the same filtered and sorted result) over
// a folder listing the driver answers, and the tag list over a graph of many
// tags. Every keydown or click is timed to the frame after it.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import '../../web/styles/index.css';
import type { VaultNode } from '../../web/foundation/vault-index';
import { noteGraph, noteName, type NoteGraphEntry } from '../../web/notes/note-graph';
import { NoteList } from '../../web/notes/note-list';
import { notesOfListing, notesShown, type NoteSort } from '../../web/notes/notes-list';
import { NotesTree } from '../../web/notes/notes-tree';

localStorage.setItem('lyrvan.tok.access', 'bench');
localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));

const host = document.getElementById('host')!;
let samples: number[] = [];
const timeToFrame = (e: Event) => {
  const t0 = e.timeStamp;
  requestAnimationFrame(() => setTimeout(() => samples.push(performance.now() - t0)));
};
document.addEventListener('keydown', timeToFrame, true);
document.addEventListener('pointerdown', timeToFrame, true);

function Floor({ nodes }: { nodes: VaultNode[] }) {
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<NoteSort>('name');
  const rows = notesShown(notesOfListing(nodes), filter, sort);
  return (
    <div>
      <input class="nt3-filter-floor" value={filter} onInput={(e) => setFilter((e.currentTarget as HTMLInputElement).value)} />
      <button type="button" onClick={() => setSort('size')}>Size</button>
      <div>{rows.map((r) => <div key={r.path}>{noteName(r.name)}<span>{r.size}</span></div>)}</div>
    </div>
  );
}

const nodesOf = (n: number): VaultNode[] =>
  Array.from({ length: n }, (_, i) => ({ path: `notes/note-${(i * 7919) % n}-${i}.md`, name: `note-${(i * 7919) % n}-${i}.md`, is_dir: false, size: (i * 104729) % 50000 }));

const w = window as unknown as Record<string, unknown>;
w.bench = {
  /** Mounts the list; resolves with the time from mount to the first drawn rows. */
  async mountList(): Promise<number> {
    render(null, host);
    const t0 = performance.now();
    render(
      <div style={{ height: '800px', width: '320px', display: 'flex' }}>
        <NoteList selection={{ kind: 'folder', prefix: 'notes' }} openPath="" reloadCount={0} onOpen={() => {}} onNew={() => {}} onDelete={async () => false} />
      </div>,
      host,
    );
    await new Promise<void>((done) => {
      const check = () => (host.querySelector('.nt3-item') ? done() : requestAnimationFrame(check));
      check();
    });
    return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0))));
  },
  mountFloor(n: number): void {
    render(null, host);
    render(<Floor nodes={nodesOf(n)} />, host);
  },
  mountTags(n: number): void {
    const graph = new Map<string, NoteGraphEntry>();
    for (let i = 0; i < n; i++) graph.set(`notes/t${i}.md`, { path: `notes/t${i}.md`, name: `t${i}`, outgoing: [], tags: [`topic-${i}`, i % 2 ? 'even' : 'odd'] });
    noteGraph.value = graph;
    render(null, host);
    render(<NotesTree selection={{ kind: 'folder', prefix: 'notes' }} onSelectFolder={() => {}} onSelectTag={() => {}} />, host);
  },
  nodesOf,
  take(): number[] {
    const out = samples;
    samples = [];
    return out;
  },
};
w.benchReady = true;
