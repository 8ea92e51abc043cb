// Runs inside Chromium for the note page's benches: the whole note page, or
// the bare block editor as the floor, on a generated note. The service is a
// fetch answered in the page (the note for a read, {ok:true} for a write), so
// the figures are the page's own. Records, per key press, the time from the
// keydown to the frame after it, and, for an opening, the time from the read's
// answer to the first editable field.
import '../../web/styles/index.css';
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { BlockEditor } from '../../web/notes/block-editor';
import { parseBlockDocument } from '../../web/notes/note-document';
import { NotePage } from '../../web/notes/note-page';
import { resetSaves } from '../../web/notes/note-saves';
import { mixedNote } from './mixed-note';
import { benchHost } from '../bench-host';
import { focusRow as focusRowIn } from './focus-row';

const host = benchHost('position: fixed; inset: 0; overflow: auto; padding: 24px 48px');
let noteText = '';
let answeredAt = 0;
let writes = 0;

window.fetch = async (_input: RequestInfo | URL, init?: RequestInit) => {
  if ((init?.method ?? 'GET') === 'GET') {
    answeredAt = performance.now();
    return new Response(noteText, { status: 200, headers: { 'Content-Type': 'text/markdown' } });
  }
  writes++;
  return new Response('{"ok":true}', { status: 200, headers: { 'Content-Type': 'application/json' } });
};

function Bare({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  return <BlockEditor markdown={text} onChange={setText} onOpenNote={() => {}} />;
}

function clear(): void {
  render(null, host);
  host.innerHTML = '';
  resetSaves();
}

/** Resolves with the time at which the first editable field is in the document. */
function firstField(): Promise<number> {
  return new Promise((done) => {
    const found = () => host.querySelector('.bn-editable');
    if (found()) return done(performance.now());
    const watch = new MutationObserver(() => {
      if (!found()) return;
      watch.disconnect();
      done(performance.now());
    });
    watch.observe(host, { childList: true, subtree: true });
  });
}

let opened = 0;
/** Opens the note in a note page; answers the milliseconds from the read's answer to the first field. */
async function mountPage(markdown: string): Promise<number> {
  clear();
  noteText = markdown;
  const ready = firstField();
  render(<NotePage key={++opened} initialPath={`notes/bench-${opened}.md`} isNew={false} onPathResolved={() => {}} onOpenNote={() => {}} />, host);
  return (await ready) - answeredAt;
}

/** The floor of an opening: the parse of the text, then a bare editor until its first field. */
async function mountBare(markdown: string): Promise<number> {
  clear();
  const ready = firstField();
  const t0 = performance.now();
  parseBlockDocument(markdown);
  render(<Bare initial={markdown} />, host);
  return (await ready) - t0;
}

const focusRow = (index: number) => focusRowIn(host, index);

let samples: number[] = [];
const waiters: Array<{ n: number; done: () => void }> = [];
document.addEventListener(
  'keydown',
  (e) => {
    const t0 = e.timeStamp;
    requestAnimationFrame(() => {
      setTimeout(() => {
        samples.push(performance.now() - t0);
        for (const w of waiters.splice(0)) if (samples.length >= w.n) w.done(); else waiters.push(w);
      });
    });
  },
  true,
);

const bench = {
  mixedNote,
  mountPage,
  mountBare,
  focusRow,
  awaitSamples: (n: number) => (samples.length >= n ? Promise.resolve() : new Promise<void>((done) => waiters.push({ n, done }))),
  resetSamples: () => { samples = []; },
  samples: () => [...samples],
  writes: () => writes,
};
(window as unknown as { bench: typeof bench }).bench = bench;
(window as unknown as { benchReady: boolean }).benchReady = true;
