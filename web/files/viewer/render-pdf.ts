// PDF: pages drawn by pdf.js at the screen's pixel ratio, each with its text
// layer for search and selection.
//
// Every page gets its box and its text layer up front (search and the outline
// need them all). Canvases are drawn only for pages near the view and released
// again when they scroll far away: at ratio 2 an A4 page's canvas holds about
// 8 MB, and a 300-page document drawn whole took more memory than a web
// process may use. One canvas also stays within MAX_CANVAS_PIXELS (its backing
// ratio is lowered), so zoom 6 cannot exhaust memory either.

import { el } from './dom-build';
import { highlightHit, searchDocument, visibleText } from './doc-search';
import { loadPdfjs } from './viewer-libs';
import { clampZoom, type DocumentHandle, type MountContext, type OutlineItem } from './viewer-types';
import type { PDFDocumentProxy, PDFPageProxy, RenderTask } from './lib-pdfjs';

export const MAX_CANVAS_PIXELS = 16_777_216;

/**
 * Drawing strategy; the benchmark turns `nearViewOnly` off to measure every
 * page drawn up front, and times the first page drawn with `onDrawn`.
 */
export const pdfDrawing: { nearViewOnly: boolean; onDrawn?: (page: number) => void } = { nearViewOnly: true };

/** How far beyond the view pages are drawn, and how far before they are released. */
const DRAW_MARGIN = '150% 0px';
/** The same band in view heights, for the pages drawn as the document is built. */
const DRAW_BAND = 2.5;
/** The CSS gap between pages. */
const PAGE_GAP = 14;

/** Backing ratio of a canvas of `cssW` × `cssH` pixels: the screen's, lowered to stay within the pixel cap. */
export function backingRatio(cssW: number, cssH: number, screenRatio: number): number {
  const ratio = screenRatio > 0 && Number.isFinite(screenRatio) ? screenRatio : 1;
  const area = cssW * cssH;
  if (area <= 0) return ratio;
  return Math.min(ratio, Math.sqrt(MAX_CANVAS_PIXELS / area));
}

function randomTag(): string {
  let s = '';
  while (s.length < 5) s += Math.random().toString(36).slice(2);
  return s.slice(0, 5);
}

async function pageOfDest(doc: PDFDocumentProxy, dest: unknown): Promise<number | undefined> {
  try {
    const explicit = typeof dest === 'string' ? await doc.getDestination(dest) : dest;
    if (!Array.isArray(explicit) || explicit.length === 0) return undefined;
    const target = explicit[0];
    if (Number.isInteger(target)) return (target as number) + 1;
    if (target && typeof target === 'object') return (await doc.getPageIndex(target as { num: number; gen: number })) + 1;
  } catch {
    // An unresolvable destination leaves the page out.
  }
  return undefined;
}

type RawOutline = Awaited<ReturnType<PDFDocumentProxy['getOutline']>>;

async function readOutline(doc: PDFDocumentProxy, items: RawOutline, level: number): Promise<OutlineItem[]> {
  const out: OutlineItem[] = [];
  for (let i = 0; i < (items?.length ?? 0); i++) {
    const raw = items[i];
    const item: OutlineItem = {
      id: `pdf-out-${i}-${level}-${randomTag()}`,
      title: raw.title || 'Untitled',
      level,
      children: await readOutline(doc, raw.items, level + 1),
    };
    const page = await pageOfDest(doc, raw.dest);
    if (page !== undefined) item.page = page;
    out.push(item);
  }
  return out;
}

function flatten(items: OutlineItem[], into: OutlineItem[] = []): OutlineItem[] {
  for (const item of items) {
    into.push(item);
    flatten(item.children, into);
  }
  return into;
}

interface PageView {
  n: number;
  page: PDFPageProxy;
  box: HTMLElement;
  canvas: HTMLCanvasElement;
  /** Generation the canvas was last drawn for; 0 while blank. */
  drawn: number;
  /** Generation a drawing was last started for, so a failing page is not retried in a loop. */
  tried: number;
  task: RenderTask | null;
  near: boolean;
}

export async function mountPdf(ctx: MountContext): Promise<DocumentHandle> {
  const pdfjs = await loadPdfjs();
  ctx.onStatus('Parsing PDF…');
  // pdf.js takes over the buffer it is given; the caller's stays intact.
  const loading = pdfjs.getDocument({ data: ctx.bytes.slice(), isEvalSupported: false, worker: pdfjs.pdfWorker() });
  let doc: PDFDocumentProxy;
  try {
    doc = await loading.promise;
  } catch (err) {
    void loading.destroy().catch(() => {});
    throw err;
  }

  let outline: OutlineItem[] = [];
  try {
    outline = await readOutline(doc, await doc.getOutline(), 0);
  } catch {
    outline = [];
  }

  const root = el('div', 'viewer-pdf');
  let zoom = clampZoom(ctx.zoom || 1);
  let generation = 0;
  let destroyed = false;
  let views: PageView[] = [];
  const byBox = new Map<Element, PageView>();
  let rendering: Promise<void> = Promise.resolve();
  let drawing = false;

  const observer =
    typeof IntersectionObserver === 'function'
      ? new IntersectionObserver(
          (entries) => {
            // A document not in the page yet, or in a hidden tab, reads as out
            // of view: its pages keep what they have until it shows again.
            if (root.getClientRects().length === 0) return;
            for (const e of entries) {
              const v = byBox.get(e.target);
              if (!v) continue;
              v.near = e.isIntersecting;
              if (!v.near && pdfDrawing.nearViewOnly) release(v);
            }
            void drawNear();
          },
          { root, rootMargin: DRAW_MARGIN },
        )
      : null;

  function release(v: PageView): void {
    try {
      v.task?.cancel();
    } catch {
      // Already finished.
    }
    v.task = null;
    v.tried = 0;
    v.box.classList.remove('is-drawn');
    if (v.drawn) {
      // A zero-sized canvas gives its memory back.
      v.canvas.width = 0;
      v.canvas.height = 0;
      v.drawn = 0;
    }
  }

  async function draw(v: PageView, gen: number): Promise<void> {
    const viewport = v.page.getViewport({ scale: zoom });
    const cssW = Math.floor(viewport.width);
    const cssH = Math.floor(viewport.height);
    const ratio = backingRatio(cssW, cssH, globalThis.devicePixelRatio || 1);
    v.canvas.width = Math.floor(viewport.width * ratio);
    v.canvas.height = Math.floor(viewport.height * ratio);
    const context = v.canvas.getContext('2d');
    if (!context) return;
    const task = v.page.render({
      canvas: v.canvas,
      viewport,
      ...(ratio !== 1 ? { transform: [ratio, 0, 0, ratio, 0, 0] } : {}),
    });
    v.task = task;
    try {
      await task.promise;
      if (gen === generation) {
        v.drawn = gen;
        v.box.classList.add('is-drawn');
        pdfDrawing.onDrawn?.(v.n);
      }
    } catch {
      // A cancelled or failed page stays blank.
    } finally {
      if (v.task === task) v.task = null;
    }
  }

  /** Draws, one after another, the pages near the view that are not drawn yet. */
  async function drawNear(): Promise<void> {
    if (drawing) return;
    drawing = true;
    try {
      for (;;) {
        const gen = generation;
        const next = views.find((v) => (v.near || !pdfDrawing.nearViewOnly) && v.tried !== gen && !v.task);
        if (!next || destroyed) return;
        next.tried = gen;
        await draw(next, gen);
      }
    } finally {
      drawing = false;
    }
  }

  async function renderAll(): Promise<void> {
    const gen = ++generation;
    for (const v of views) release(v);
    observer?.disconnect();
    byBox.clear();
    views = [];
    root.replaceChildren();
    const count = doc.numPages;
    // A pass starts at the top of the document, before the observer can see
    // any page: the pages within the drawing band are drawn as they are
    // built, so the first page shows as soon as it can.
    const band = DRAW_BAND * (ctx.container.clientHeight || globalThis.innerHeight || 1000);
    let top = 0;
    for (let n = 1; n <= count; n++) {
      ctx.onStatus(`Rendering page ${n}/${count}…`);
      let page: PDFPageProxy;
      try {
        page = await doc.getPage(n);
      } catch {
        continue;
      }
      // A newer pass (a zoom) or destroy took over; this one appends nothing more.
      if (gen !== generation) return;
      const viewport = page.getViewport({ scale: zoom });
      const w = Math.floor(viewport.width);
      const h = Math.floor(viewport.height);
      const box = el('div', 'viewer-pdf-page');
      box.dataset.page = String(n);
      box.style.width = `${w}px`;
      box.style.height = `${h}px`;
      const canvas = el('canvas', 'viewer-pdf-canvas');
      canvas.width = 0;
      canvas.height = 0;
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
      const text = el('div', 'textLayer viewer-pdf-text');
      text.style.setProperty('--scale-factor', String(zoom));
      text.style.setProperty('--total-scale-factor', String(zoom));
      text.style.width = `${w}px`;
      text.style.height = `${h}px`;
      box.append(canvas, text);
      root.appendChild(box);
      const view: PageView = { n, page, box, canvas, drawn: 0, tried: 0, task: null, near: false };
      views.push(view);
      byBox.set(box, view);
      if (top < band || !observer || !pdfDrawing.nearViewOnly) {
        view.tried = gen;
        await draw(view, gen);
        if (gen !== generation) return;
      }
      top += h + PAGE_GAP;
      try {
        await new pdfjs.TextLayer({ textContentSource: page.streamTextContent(), container: text, viewport }).render();
      } catch {
        // The page stays without text.
      }
      if (gen !== generation) return;
      if (observer && pdfDrawing.nearViewOnly) observer.observe(box);
    }
    ctx.onStatus('');
    void drawNear();
  }

  rendering = renderAll();
  await rendering;
  ctx.container.appendChild(root);

  const rerender = () => {
    rendering = renderAll();
    return rendering;
  };

  const handle: DocumentHandle = {
    backend: 'pdf',
    format: 'pdf',
    el: root,
    pageCount: doc.numPages,
    capabilities: { pages: true, zoom: true, raw: false, outline: outline.length > 0, search: true },
    destroy() {
      destroyed = true;
      generation++;
      observer?.disconnect();
      for (const v of views) release(v);
      views = [];
      void doc.destroy().catch(() => {});
      void loading.destroy().catch(() => {});
      root.replaceChildren();
    },
    gotoPage(page) {
      const n = Math.min(doc.numPages, Math.max(1, Math.floor(page)));
      root.querySelector(`.viewer-pdf-page[data-page="${n}"]`)?.scrollIntoView({ block: 'start', behavior: 'smooth' });
    },
    gotoSection(value) {
      const item = flatten(outline).find((i) => i.id === value || i.title === value);
      if (item?.page !== undefined) handle.gotoPage(item.page);
    },
    async search(text) {
      // Text layers of a running zoom are searched once they are built.
      let pass: Promise<void>;
      do {
        pass = rendering;
        await pass;
      } while (pass !== rendering);
      if (destroyed) return [];
      return searchDocument(root, text, (node) => {
        const page = node.parentElement?.closest('.viewer-pdf-page')?.getAttribute('data-page');
        return page ? Number(page) : undefined;
      });
    },
    highlight(hitId) {
      highlightHit(root, hitId);
    },
    setZoom(z) {
      zoom = clampZoom(z);
      void rerender();
    },
    getZoom: () => zoom,
    getOutline: () => outline,
    getVisibleText: () => visibleText(root),
  };
  return handle;
}
