// The note editor alone in the running page, for the browser tests (reached
// through the probe entry, see probe.ts). Everything here takes and answers
// JSON values, so any engine's driver can call it:
//   p.notes.mountEditor('# Title\n\nBody')   p.notes.changes()   p.notes.opened()
// The host behaves like the note page: it hands every emitted text back to the
// editor as its new `markdown`. `mountNotePage` shows a whole note page the
// same way and records what it tells its surface.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { BlockEditor } from '../../web/notes/block-editor';
import { editorStats } from '../../web/notes/block-row';
import { paletteOpen } from '../../web/workspace/palette';
import { switchOrg } from '../../web/foundation/orgs';
import { buildNoteGraph } from '../../web/notes/note-graph';
import { NotePage } from '../../web/notes/note-page';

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

const PAGE_HOST_ID = 'note-page-probe';
const pageCalls = { resolved: [] as string[], opened: [] as string[], focus: [] as boolean[] };

/** Shows a fresh note page over the page (the previous one closes first, as the surface does). */
export function mountNotePage(args: { path?: string; isNew?: boolean }): void {
  unmountNotePage();
  const host = document.createElement('div');
  host.id = PAGE_HOST_ID;
  host.style.cssText = 'position:fixed;inset:0;z-index:3000;overflow:auto;background:var(--bg-canvas);padding:24px 48px';
  document.body.append(host);
  render(
    <NotePage
      initialPath={args.path ?? ''}
      isNew={args.isNew ?? false}
      onPathResolved={(path) => pageCalls.resolved.push(path)}
      onOpenNote={(path) => pageCalls.opened.push(path)}
      onFocusMode={(on) => pageCalls.focus.push(on)}
    />,
    host,
  );
}

/** Closes the note page, as opening another note or leaving the surface does. */
export function unmountNotePage(): void {
  const host = document.getElementById(PAGE_HOST_ID);
  if (host) {
    render(null, host);
    host.remove();
  }
  pageCalls.resolved = [];
  pageCalls.opened = [];
  pageCalls.focus = [];
}

/** What the note page told its surface, in order. */
export function notePageCalls(): { resolved: string[]; opened: string[]; focus: boolean[] } {
  return { resolved: [...pageCalls.resolved], opened: [...pageCalls.opened], focus: [...pageCalls.focus] };
}

export function buildGraph(): Promise<void> {
  return buildNoteGraph();
}

/** The workspace's organisation switch (it reloads the page). */
export function switchOrganisation(id: string): Promise<void> {
  return switchOrg(id);
}
