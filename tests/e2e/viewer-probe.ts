// The viewer's pieces for the browser tests, reached through the probe entry
// (see probe.ts): controllers mounted into a fixed host of their own, kept by
// name so that later calls of a test reach them.
import { createViewerController, type ViewerController } from '../../web/files/viewer/viewer-core';
import type { ViewerState } from '../../web/files/viewer/viewer-types';

export * as core from '../../web/files/viewer/viewer-core';
export * as search from '../../web/files/viewer/doc-search';
export * as outline from '../../web/files/viewer/heading-outline';
export * as code from '../../web/files/viewer/render-code';
export * as markdownView from '../../web/files/viewer/render-markdown';
export { pdfDrawing } from '../../web/files/viewer/render-pdf';
export { holdSteps } from '../../web/files/viewer/read-in-steps';

const controllers = new Map<string, ViewerController>();

export function host(): HTMLElement {
  let el = document.getElementById('viewer-test-host');
  if (!el) {
    el = document.createElement('div');
    el.id = 'viewer-test-host';
    el.className = 'viewer-host';
    el.style.cssText = 'position:fixed;left:0;top:0;width:820px;height:860px;z-index:2000;display:flex;background:#111';
    document.body.appendChild(el);
  }
  return el;
}

/** The controller of that name, made (and put into the host) on first use. */
export function controller(name = 'main'): ViewerController {
  let c = controllers.get(name);
  if (!c) {
    c = createViewerController();
    controllers.set(name, c);
    for (const other of host().children) (other as HTMLElement).hidden = true;
    host().appendChild(c.root);
  }
  return c;
}

function settled(c: ViewerController): Promise<ViewerState> {
  return new Promise((resolve) => {
    const stop = c.subscribe((s) => {
      if (s.phase !== 'loading' && s.phase !== 'converting' && s.phase !== 'idle') {
        queueMicrotask(() => stop());
        resolve(s);
      }
    });
  });
}

/** Resolves once some page canvas of `root` has been drawn (it is drawn after the document is ready). */
export async function canvasDrawn(root: Element = host()): Promise<boolean> {
  for (let i = 0; i < 200; i++) {
    if ([...root.querySelectorAll('canvas')].some((c) => (c as HTMLCanvasElement).width > 0)) return true;
    await new Promise((r) => setTimeout(r, 25));
  }
  return false;
}

/** Opens a path and answers the state it settles in, with the phases passed through. */
export async function open(path: string, name = 'main', zoom?: number): Promise<ViewerState & { phases: string[]; statuses: string[] }> {
  const c = controller(name);
  if (zoom !== undefined) c.setZoom(zoom);
  const phases: string[] = [];
  const statuses: string[] = [];
  // open() enters "loading" before its first wait, so the listeners start there.
  void c.open(path);
  const stop = c.subscribe((s) => {
    if (phases[phases.length - 1] !== s.phase) phases.push(s.phase);
    if (s.status && statuses[statuses.length - 1] !== s.status) statuses.push(s.status);
  });
  const state = await settled(c);
  stop();
  return { ...state, phases, statuses };
}

export function destroyAll(): void {
  for (const c of controllers.values()) c.destroy();
  controllers.clear();
  document.getElementById('viewer-test-host')?.remove();
}

export * as tabs from '../../web/files/viewer/viewer-tabs';
export { openDocument } from '../../web/foundation/open-requests';
export * as scopeCss from '../../web/files/viewer/scope-css';
