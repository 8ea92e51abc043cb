// The note editor alone in the running page, for the browser tests (reached
// through the probe entry, see probe.ts). Everything here takes and answers
// JSON values, so any engine's driver can call it:
//   p.notes.mountEditor('# Title\n\nBody')   p.notes.changes()   p.notes.opened()
// The host behaves like the note page: it hands every emitted text back to the
// editor as its new `markdown`.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { BlockEditor } from '../../web/notes/block-editor';
import { editorStats } from '../../web/notes/block-row';
import { paletteOpen } from '../../web/workspace/palette';

const HOST_ID = 'notes-probe';
const record = { changes: [] as string[], opened: [] as string[] };
let setHostText: ((text: string) => void) | null = null;

function Host({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  setHostText = setText;
  return (
    <BlockEditor
      markdown={text}
      onChange={(next) => {
        record.changes.push(next);
        setText(next);
      }}
      onOpenNote={(name) => record.opened.push(name)}
    />
  );
}

/** Shows a fresh editor for the file text over the page, forgetting what earlier ones recorded. */
export function mountEditor(markdown: string): void {
  unmountEditor();
  const host = document.createElement('div');
  host.id = HOST_ID;
  host.style.cssText = 'position:fixed;inset:0;z-index:3000;overflow:auto;background:var(--bg-canvas);padding:48px 96px';
  document.body.append(host);
  render(<Host initial={markdown} />, host);
}

export function unmountEditor(): void {
  const host = document.getElementById(HOST_ID);
  if (host) {
    render(null, host);
    host.remove();
  }
  setHostText = null;
  record.changes = [];
  record.opened = [];
}

/** The host passes a new file text, as the note page does after a title or tag change. */
export function setMarkdown(markdown: string): void {
  setHostText?.(markdown);
}

/** Every text handed to `onChange`, in order. */
export function changes(): string[] {
  return [...record.changes];
}

/** Every name handed to `onOpenNote`, in order. */
export function opened(): string[] {
  return [...record.opened];
}

/** Rows drawn since the page loaded. */
export function rowRenders(): number {
  return editorStats.rowRenders;
}

export function paletteIsOpen(): boolean {
  return paletteOpen.value;
}
