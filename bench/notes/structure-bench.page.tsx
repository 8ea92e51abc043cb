// Runs inside Chromium for the structural-edit bench: mounts the editor on a
// generated note, sets up each edit (the caret, a selection, a drag) for the
// driver's real keys and pointer, and times from the event to the frame after
// it (requestAnimationFrame, then a task). The floors apply the same list
// change to a keyed Preact list of the editor's own rows as static, memoised
// elements, and set the same rows' HTML with one innerHTML for first paint.
import '../../web/styles/index.css';
import { render } from 'preact';
import { memo } from 'preact/compat';
import { useState } from 'preact/hooks';
import { BlockEditor } from '../../web/notes/block-editor';
import { placeCaret } from '../../web/notes/caret';
import { mixedNote } from './mixed-note';
import { editorStats } from '../../web/notes/block-row';

const host = document.getElementById('host')!;
const frame = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done)));

// --- Timing of real events ---------------------------------------------------
let armed = false;
let samples: number[] = [];
const afterFrame = (t0: number) => requestAnimationFrame(() => setTimeout(() => samples.push(performance.now() - t0)));
for (const type of ['keydown', 'pointerup'] as const) {
  window.addEventListener(
    type,
    (e) => {
      if (!armed) return;
      armed = false;
      afterFrame(e.timeStamp);
    },
    true,
  );
}

async function nextSample(count: number): Promise<number> {
  while (samples.length < count) await frame();
  return samples[count - 1];
}

// --- The editor ----------------------------------------------------------------
let rowsHtml: string[] = [];
let editorHtml = '';

function Host({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  return <BlockEditor markdown={text} onChange={setText} onOpenNote={() => {}} />;
}

function clear(): void {
  render(null, host);
  host.innerHTML = '';
}

/**
 * Mounts the editor; answers mount to first paint and mount to the frame after
 * the last row is drawn (a long note draws its rows over a few frames). Keeps
 * the rows' HTML for the floors.
 */
async function mountEditor(markdown: string): Promise<{ first: number; all: number }> {
  clear();
  await frame();
  const t0 = performance.now();
  // Asked for before the editor asks for its own next frame, so the first paint is timed before more rows are drawn.
  const painted = frame();
  render(<Host initial={markdown} />, host);
  await painted;
  const first = performance.now() - t0;
  while (host.querySelector('.bn-blocks[aria-busy]')) await frame();
  const all = performance.now() - t0;
  rowsHtml = [...host.querySelectorAll('.bn-row')].map((r) => r.outerHTML);
  editorHtml = host.innerHTML;
  samples = [];
  return { first, all };
}

/** The first-paint floor: the editor's rows' HTML set at once. */
async function paintFloor(): Promise<number> {
  clear();
  await frame();
  const t0 = performance.now();
  const painted = frame();
  host.innerHTML = editorHtml;
  await painted;
  return performance.now() - t0;
}

const fields = () => [...host.querySelectorAll<HTMLElement>('.bn-row')];

/** The first paragraph field at or after row `from` whose row before it also holds a text field. */
function paragraphNear(from: number, needsTextBefore = false): HTMLElement {
  const rows = fields();
  for (let i = Math.max(1, from); i < rows.length; i++) {
    const field = rows[i].querySelector<HTMLElement>('.bn-p');
    if (!field) continue;
    if (needsTextBefore && !rows[i - 1].querySelector('.bn-editable')) continue;
    return field;
  }
  throw new Error('no paragraph');
}

/** Sets up one edit for the driver; it then presses the key (or moves the pointer) and waits for the sample. */
function prepare(kind: 'enter' | 'join' | 'slash', row: number): void {
  const field = paragraphNear(row, kind === 'join');
  if (kind === 'enter') placeCaret(field, 5);
  else if (kind === 'join') placeCaret(field, 'start');
  else getSelection()!.selectAllChildren((field.focus(), field));
}

function arm(): void {
  armed = true;
}

/** Pastes 100 blocks of markdown at the end of a paragraph; answers the time to the next frame. */
async function paste(row: number): Promise<number> {
  const field = paragraphNear(row);
  placeCaret(field, 'end');
  const data = new DataTransfer();
  data.setData('text/plain', mixedNote(100));
  const t0 = performance.now();
  field.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  await frame();
  return performance.now() - t0;
}

/** Brings a row into view; a second pass settles rows whose size was only estimated while out of view. */
async function scrollToRow(index: number): Promise<void> {
  for (let i = 0; i < 3; i++) {
    fields()[index].scrollIntoView({ block: 'center' });
    await frame();
  }
}

function rows(): number {
  return fields().length;
}

// --- The floor list --------------------------------------------------------------
interface FloorRow {
  key: number;
  html: string;
}
const StaticRow = memo(function StaticRow({ html }: { html: string }) {
  return <div class="bn-floor-row" dangerouslySetInnerHTML={{ __html: html }} />;
});
let setFloor: ((rows: FloorRow[]) => void) | null = null;
let floorRows: FloorRow[] = [];
let nextKey = 0;

function FloorList({ initial }: { initial: FloorRow[] }) {
  const [list, setList] = useState(initial);
  setFloor = (next) => {
    floorRows = next;
    setList(next);
  };
  return <div class="bn-editor"><div class="bn-blocks">{list.map((r) => <StaticRow key={r.key} html={r.html} />)}</div></div>;
}

async function mountFloor(): Promise<void> {
  clear();
  floorRows = rowsHtml.map((html) => ({ key: nextKey++, html }));
  render(<FloorList initial={floorRows} />, host);
  await frame();
}

/** The same list change the editor made, applied to the floor list with its row in view; answers the time to the next frame. */
async function floorChange(kind: 'enter' | 'join' | 'slash' | 'drag' | 'paste', row: number): Promise<number> {
  const list = [...floorRows];
  const at = Math.min(row, list.length - 2);
  const changed = (r: FloorRow): FloorRow => ({ key: r.key, html: r.html.replace('</div>', ' </div>') });
  if (kind === 'enter') {
    list[at] = changed(list[at]);
    list.splice(at + 1, 0, { key: nextKey++, html: list[at].html });
  } else if (kind === 'join') {
    list[at - 1] = changed(list[at - 1]);
    list.splice(at, 1);
  } else if (kind === 'slash') {
    list[at] = { key: list[at].key, html: rowsHtml.find((h) => h.includes('bn-table')) ?? list[at].html };
  } else if (kind === 'drag') {
    list.push(list.shift()!);
  } else {
    list.splice(at + 1, 0, ...rowsHtml.slice(0, 100).map((html) => ({ key: nextKey++, html })));
  }
  // The editor's change happens on screen (the caret's row, the drop's row), so the floor's does too.
  const seen = host.querySelectorAll('.bn-floor-row')[kind === 'drag' ? list.length - 1 : at];
  for (let i = 0; i < 3; i++) {
    seen.scrollIntoView({ block: 'center' });
    await frame();
  }
  const t0 = performance.now();
  setFloor!(list);
  await frame();
  return performance.now() - t0;
}

const rowRenders = () => editorStats.rowRenders;
const bench = { mixedNote, mountEditor, paintFloor, prepare, arm, nextSample, paste, scrollToRow, rows, mountFloor, floorChange, rowRenders };
(window as unknown as { bench: typeof bench }).bench = bench;
(window as unknown as { benchReady: boolean }).benchReady = true;
