// Runs inside Chromium for the note editor's benches: mounts the editor on a
// generated note (or a floor of the same blocks drawn without the editor) and
// records, for every key press, the time from the keydown event to the frame
// after it (requestAnimationFrame, then a task).
import '../../web/styles/index.css';
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { BlockEditor } from '../../web/notes/block-editor';
import { FileWriter } from '../../web/notes/block-markdown-memo';
import { editorStats } from '../../web/notes/block-row';
import { inlineToHtml } from '../../web/notes/inline-markdown';
import { blockToMarkdown, isTextType, parseBlockDocument } from '../../web/notes/note-document';
import { mixedNote } from './mixed-note';
import { benchHost } from '../bench-host';
import { focusRow as focusRowIn } from './focus-row';

const host = benchHost('position: fixed; inset: 0; overflow: auto; padding: 40px 96px');
let changes = 0;

function Host({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  return <BlockEditor markdown={text} onChange={(next) => { changes++; setText(next); }} onOpenNote={() => {}} />;
}

function clear(): void {
  render(null, host);
  host.innerHTML = '';
  changes = 0;
}

function mountEditor(markdown: string): void {
  clear();
  render(<Host initial={markdown} />, host);
}

/** The floor: the same blocks as plain editable divs whose input handler only reads their HTML. */
function mountFloor(markdown: string): void {
  clear();
  const { blocks } = parseBlockDocument(markdown);
  const root = document.createElement('div');
  root.className = 'bn-editor';
  for (const block of blocks) {
    const row = document.createElement('div');
    row.className = 'bn-row';
    const field = document.createElement('div');
    field.className = 'bn-editable bn-p';
    field.contentEditable = 'true';
    field.innerHTML = isTextType(block.type) ? inlineToHtml(block.text) : inlineToHtml(blockToMarkdown(block));
    field.addEventListener('input', () => { void field.innerHTML; });
    row.append(field);
    root.append(row);
  }
  host.append(root);
}

const focusRow = (index: number) => focusRowIn(host, index);

// Headless Chromium draws at the display's pace (about 17 ms a frame, which no
// flag changes there), so the wait for the next frame is up to one refresh
// whatever the work. Each sample also keeps the work alone: keydown to the end
// of the input handling, plus the frame's own drawing.
interface Sample { frame: number; work: number }
let samples: Sample[] = [];
let inputAt = 0;
const waiters: Array<{ n: number; done: () => void }> = [];
document.addEventListener(
  'keydown',
  (e) => {
    const t0 = e.timeStamp;
    inputAt = 0;
    requestAnimationFrame(() => {
      const frameStart = performance.now();
      const handled = (inputAt || frameStart) - t0;
      setTimeout(() => {
        const end = performance.now();
        samples.push({ frame: end - t0, work: handled + (end - frameStart) });
        for (const w of waiters.splice(0)) if (samples.length >= w.n) w.done(); else waiters.push(w);
      });
    });
  },
  true,
);
// Registered last, on the document: runs after the editor's own handlers and their microtasks.
document.addEventListener('input', () => { inputAt = performance.now(); });

function awaitSamples(n: number): Promise<void> {
  return samples.length >= n ? Promise.resolve() : new Promise((done) => waiters.push({ n, done }));
}

/**
 * Median time of writing the whole file after one block's text changed, as
 * every keystroke does (the editor's writer keeps the text around that block).
 */
function composeMs(markdown: string): number {
  const doc = parseBlockDocument(markdown);
  const at = doc.blocks.length >> 1;
  const writer = new FileWriter();
  writer.write(doc.frontmatter, doc.blocks, at);
  const ms: number[] = [];
  for (let i = 0; i < 25; i++) {
    doc.blocks[at].text += 'x';
    const t = performance.now();
    const text = writer.write(doc.frontmatter, doc.blocks, at);
    // Comparing with the last text, as the editor does, makes the engine flatten it.
    if (text === markdown) throw new Error('unchanged');
    ms.push(performance.now() - t);
  }
  return ms.sort((a, b) => a - b)[12];
}

const bench = {
  mixedNote,
  mountEditor,
  mountFloor,
  focusRow,
  awaitSamples,
  composeMs,
  resetSamples: () => { samples = []; },
  samples: () => [...samples],
  rowRenders: () => editorStats.rowRenders,
  changes: () => changes,
  rows: () => host.querySelectorAll('.bn-row').length,
};
(window as unknown as { bench: typeof bench }).bench = bench;
(window as unknown as { benchReady: boolean }).benchReady = true;
