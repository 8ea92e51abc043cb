// PDF: pages drawn by pdf.js at the screen's pixel ratio, each with its text
// layer for search and selection.
//
// The document shows as soon as its first page is drawn. Every other page is
// an empty box of its size (the first page's until its own is known), one
// element a page, and gets its canvas and text layer when it first comes near
// the view; a canvas far from the view is released again:
// at ratio 2 an A4 page's canvas holds about 8 MB, and a 300-page document
// drawn whole took more memory than a web process may use. One canvas also
// stays within MAX_CANVAS_PIXELS (its backing ratio is lowered), so zoom 6
// cannot exhaust memory either.
//
// Nothing else stands between the file and its first page: the outline is
// read alongside it (the pages of its first FIRST_OUTLINE_PAGES items), and
// the boxes of the first FIRST_BOXES pages are made while it is drawn, one box
// as tall as the pages after them standing in for those, so a long document
// shows as soon as a short one. Their boxes, the other items' pages, the text
// layers, the other pages and the pages' sizes and text start in the task
// after the document is shown. The text is read in the background, one
// page after another, each page's once (a text layer built from it too);
// search runs over that text, so it finds pages not drawn yet, and a page's
// matches are marked when its text layer is built.

import { el } from './dom-build';
import { clearHits, highlightHit, markText, matchesIn, snippetOf } from './doc-search';
import { loadPdfjs } from './viewer-libs';
import { clampZoom, type DocumentHandle, type MountContext, type OutlineItem, type SearchHit } from './viewer-types';
import type { PDFDocumentProxy, PDFPageProxy, RenderTask, TextContent } from './lib-pdfjs';

export const MAX_CANVAS_PIXELS = 16_777_216;

/** Tells the benchmark when a page is drawn. */
export const pdfDrawing: { onDrawn?: (page: number) => void } = {};

/** How far beyond the view pages are drawn, and how far before they are released. */
const DRAW_MARGIN = '150% 0px';

/** Pages whose boxes are made before the document shows: more than the view and its margin hold at the smallest zoom. */
const FIRST_BOXES = 64;

/**
 * Outline items whose pages are found before the document shows, the first
 * in document order, so a short outline is whole then; the others' are found
 * in the task after. Each is a round trip to the worker, a fraction of a
 * millisecond, which a book's hundreds of chapters would add to its opening.
 */
const FIRST_OUTLINE_PAGES = 16;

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

/** The outline's items without their pages; each item and its destination go into `dests`, in document order. */
function outlineItems(items: RawOutline, level: number, dests: Array<[OutlineItem, unknown]>): OutlineItem[] {
  return (items ?? []).map((raw, i) => {
    const item: OutlineItem = { id: `pdf-out-${i}-${level}-${randomTag()}`, title: raw.title || 'Untitled', level, children: [] };
    dests.push([item, raw.dest]);
    item.children = outlineItems(raw.items, level + 1, dests);
    return item;
  });
}

/** Each item's page, its destination found; they are all asked of the worker at once. */
function findPages(doc: PDFDocumentProxy, dests: Array<[OutlineItem, unknown]>): Promise<void> {
  return Promise.all(
    dests.map(async ([item, dest]) => {
      const page = await pageOfDest(doc, dest);
      if (page !== undefined) item.page = page;
    }),
  ).then(() => {});
}

function flatten(items: OutlineItem[], into: OutlineItem[] = []): OutlineItem[] {
  for (const item of items) {
    into.push(item);
    flatten(item.children, into);
  }
  return into;
}

/** The strings of a page's text items, in the order its text layer holds them. */
function itemStrings(text: TextContent | undefined): Array<{ str: string; eol: boolean }> {
  const out: Array<{ str: string; eol: boolean }> = [];
  for (const item of text?.items ?? []) {
    if ('str' in item && typeof item.str === 'string') out.push({ str: item.str, eol: !!item.hasEOL });
  }
  return out;
}

/** The hits of `query` (lower case) over the pages' text, in document order, and where each page's numbering starts. */
export function searchPageTexts(texts: ReadonlyArray<TextContent | undefined>, query: string): { hits: SearchHit[]; first: number[] } {
  const hits: SearchHit[] = [];
  const first: number[] = [];
  let running = 0;
  for (let p = 1; p <= texts.length; p++) {
    first.push(running);
    for (const { str } of itemStrings(texts[p - 1])) {
      const m = matchesIn(str, query);
      if (!m) continue;
      for (let k = 0; k < m.starts.length; k++) {
        hits.push({ id: `hit-${p}-${running + k}`, index: hits.length, page: p, snippet: snippetOf(str, m.starts[k], m.ends[k]) });
      }
      running += m.starts.length;
    }
  }
  return { hits, first };
}

/**
 * A page's whole text content, read from its stream with a reader: pdf.js's
 * own `getTextContent` iterates the stream with `for await`, which WebKitGTK's
 * streams do not support.
 */
async function readTextContent(page: PDFPageProxy): Promise<TextContent> {
  const reader = page.streamTextContent().getReader();
  const content: TextContent = { items: [], styles: Object.create(null), lang: null };
  for (;;) {
    const { value, done } = (await reader.read()) as { value?: Partial<TextContent>; done: boolean };
    if (done) return content;
    content.lang ??= value?.lang ?? null;
    Object.assign(content.styles, value?.styles);
    content.items.push(...(value?.items ?? []));
  }
}

interface PageView {
  n: number;
  box: HTMLElement;
  /** The page's canvas and text layer, made when it first comes near the view. */
  canvas: HTMLCanvasElement | null;
  text: HTMLElement | null;
  /** Generation the canvas was last drawn for; 0 while blank. */
  drawn: number;
  /** Generation a drawing was last started for, so a failing page is not retried in a loop. */
  tried: number;
  /** Generation the text layer was built for; 0 while empty. */
  textBuilt: number;
  task: RenderTask | null;
  near: boolean;
}

interface Size {
  width: number;
  height: number;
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

  const count = doc.numPages;
  const root = el('div', 'viewer-pdf');
  let zoom = clampZoom(ctx.zoom || 1);
  let generation = 1;
  let destroyed = false;
  const pages: Array<Promise<PDFPageProxy> | undefined> = [];
  /** Page sizes at zoom 1, once known. */
  const sizes: Array<Size | undefined> = [];
  const texts: Array<TextContent | undefined> = new Array(count).fill(undefined);
  /** Each page's text as it is being read, so a text layer and the background reading share one read. */
  const textReads: Array<Promise<TextContent> | undefined> = [];
  const byBox = new Map<Element, PageView>();
  let views: PageView[] = [];
  /** The box standing in for the pages whose boxes are not made yet. */
  let rest: HTMLElement | null = null;
  let drawing = false;
  /** The newest search whose marks stand, for pages whose text layers are built later. */
  let marked: { query: string; first: number[]; index: Map<string, number> } | null = null;
  let searches = 0;
  /** A hit made active while its page's text layer was not built yet. */
  let pendingActive: string | null = null;

  const pageAt = (n: number): Promise<PDFPageProxy> => (pages[n - 1] ??= doc.getPage(n));
  const textOf = (n: number, page: PDFPageProxy): Promise<TextContent> =>
    (textReads[n - 1] ??= readTextContent(page).then(
      (content) => (texts[n - 1] = content),
      (err: unknown) => {
        // A failed read may be tried again by the next one that needs it.
        textReads[n - 1] = undefined;
        throw err;
      },
    ));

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
              if (!v.near) release(v);
            }
            void drawNear();
          },
          { root, rootMargin: DRAW_MARGIN },
        )
      : null;

  function sizeOf(n: number): Size {
    const s = sizes[n - 1] ?? sizes[0] ?? { width: 612, height: 792 };
    return { width: Math.floor(s.width * zoom), height: Math.floor(s.height * zoom) };
  }

  // Only the page's box is sized: its canvas and text layer fill it (14-viewer.css),
  // and the text layers take their scale from the root, so laying out a
  // document of hundreds of pages writes one style a page.
  function boxStyle(n: number): string {
    const { width, height } = sizeOf(n);
    return `width: ${width}px; height: ${height}px`;
  }

  function layout(v: PageView): void {
    v.box.style.cssText = boxStyle(v.n);
  }

  function partsOf(v: PageView): { canvas: HTMLCanvasElement; text: HTMLElement } {
    if (!v.canvas || !v.text) {
      v.canvas = el('canvas', 'viewer-pdf-canvas');
      v.canvas.width = 0;
      v.canvas.height = 0;
      v.text = el('div', 'textLayer viewer-pdf-text');
      v.box.append(v.canvas, v.text);
    }
    return { canvas: v.canvas, text: v.text };
  }

  function release(v: PageView): void {
    if (!v.task && !v.tried && !v.drawn) return;
    try {
      v.task?.cancel();
    } catch {
      // Already finished.
    }
    v.task = null;
    v.tried = 0;
    v.box.classList.remove('is-drawn');
    if (v.drawn && v.canvas) {
      // A zero-sized canvas gives its memory back.
      v.canvas.width = 0;
      v.canvas.height = 0;
    }
    v.drawn = 0;
  }

  async function draw(v: PageView, gen: number): Promise<void> {
    let page: PDFPageProxy;
    try {
      page = await pageAt(v.n);
    } catch {
      return;
    }
    if (gen === generation) await drawPage(v, gen, page);
  }

  /** Draws `page` into its view; the drawing is asked of pdf.js before this returns. */
  async function drawPage(v: PageView, gen: number, page: PDFPageProxy): Promise<void> {
    const { canvas } = partsOf(v);
    const viewport = page.getViewport({ scale: zoom });
    const ratio = backingRatio(Math.floor(viewport.width), Math.floor(viewport.height), globalThis.devicePixelRatio || 1);
    canvas.width = Math.floor(viewport.width * ratio);
    canvas.height = Math.floor(viewport.height * ratio);
    const context = canvas.getContext('2d');
    if (context) {
      const task = page.render({
        canvas,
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
  }

  // The layer counts as built once its text is all in: a search that ends
  // while it is still being filled leaves it to be marked here, whole.
  async function buildText(v: PageView, gen: number): Promise<void> {
    const { text } = partsOf(v);
    text.replaceChildren();
    try {
      const page = await pageAt(v.n);
      const content = await textOf(v.n, page);
      if (gen === generation) {
        const viewport = page.getViewport({ scale: zoom });
        await new pdfjs.TextLayer({ textContentSource: content, container: text, viewport }).render();
      }
    } catch {
      // The page stays without text.
    }
    v.textBuilt = gen;
    if (gen !== generation || !marked) return;
    const { query, first, index } = marked;
    markText(text, query, first[v.n - 1], v.n, (id) => index.get(id) ?? -1);
    if (pendingActive && pendingActive.startsWith(`hit-${v.n}-`)) {
      const id = pendingActive;
      pendingActive = null;
      highlightHit(root, id);
    }
  }

  /** Draws, one after another, the pages near the view that are not drawn yet: the canvas, then the text layer. */
  async function drawNear(): Promise<void> {
    if (drawing) return;
    drawing = true;
    try {
      for (;;) {
        const gen = generation;
        const next = views.find((v) => v.near && ((v.tried !== gen && !v.task) || v.textBuilt !== gen));
        if (!next || destroyed) return;
        if (next.tried !== gen && !next.task) {
          next.tried = gen;
          await draw(next, gen);
        }
        if (gen === generation && next.textBuilt !== gen) await buildText(next, gen);
      }
    } finally {
      drawing = false;
    }
  }

  /** No page boxes, at the current zoom. */
  function clear(): void {
    for (const v of views) release(v);
    observer?.disconnect();
    byBox.clear();
    views = [];
    rest = null;
    root.style.setProperty('--scale-factor', String(zoom));
    root.style.setProperty('--total-scale-factor', String(zoom));
    root.replaceChildren();
  }

  /** Boxes for the pages after the last one laid out, up to `last`; copies of one box while the size stays. */
  function addPages(last: number): void {
    const model = el('div', 'viewer-pdf-page');
    let modelStyle = '';
    const frag = document.createDocumentFragment();
    for (let n = views.length + 1; n <= last; n++) {
      const style = boxStyle(n);
      if (style !== modelStyle) model.style.cssText = modelStyle = style;
      const box = model.cloneNode(false) as HTMLElement;
      box.setAttribute('data-page', String(n));
      views.push({ n, box, canvas: null, text: null, drawn: 0, tried: 0, textBuilt: 0, task: null, near: false });
      byBox.set(box, views[n - 1]);
      frag.appendChild(box);
    }
    root.appendChild(frag);
  }

  /** One box as tall as the pages after the last one laid out, with the gaps between them. */
  function standIn(): void {
    const left = count - views.length;
    if (left <= 0) return;
    const { height } = sizeOf(views.length + 1);
    rest = el('div', 'viewer-pdf-rest');
    rest.style.height = `calc(${left} * (${height}px + var(--pdf-page-gap)) - var(--pdf-page-gap))`;
    root.appendChild(rest);
  }

  /** The boxes of the pages the stand-in held the place of. */
  function addRest(): void {
    if (!rest) return;
    rest.remove();
    rest = null;
    addPages(count);
  }

  /** Each page drawn as it comes near the view. */
  function watch(): void {
    if (observer) for (const v of views) observer.observe(v.box);
  }

  function build(): void {
    clear();
    addPages(count);
    watch();
  }

  /** The pages' sizes and text, page after page; a page whose size differs from the first's is laid out again. */
  async function readPages(): Promise<void> {
    for (let n = 1; n <= count && !destroyed; n++) {
      try {
        const page = await pageAt(n);
        const { width, height } = page.getViewport({ scale: 1 });
        const known = sizes[n - 1];
        sizes[n - 1] = { width, height };
        if (!known || known.width !== width || known.height !== height) {
          const v = views[n - 1];
          if (v && !destroyed) layout(v);
        }
        await textOf(n, page);
      } catch {
        // A page that cannot be read has no text to find.
      }
    }
  }

  ctx.onStatus(`Rendering page 1/${count}…`);
  const first = await pageAt(1);
  const { width, height } = first.getViewport({ scale: 1 });
  sizes[0] = { width, height };
  // The first pages' boxes are made while pdf.js works out the first page's drawing.
  clear();
  addPages(1);
  let firstDrawn: Promise<void> = Promise.resolve();
  if (views[0]) {
    views[0].near = true;
    views[0].tried = generation;
    firstDrawn = drawPage(views[0], generation, first);
  }
  // The outline is asked for once the first page's drawing is, which the
  // worker then takes up first; the pages of its items after the first ones
  // are found after the document shows.
  let laterDests: Array<[OutlineItem, unknown]> = [];
  const outlineRead = doc
    .getOutline()
    .then(async (raw) => {
      const dests: Array<[OutlineItem, unknown]> = [];
      const items = outlineItems(raw, 0, dests);
      await findPages(doc, dests.slice(0, FIRST_OUTLINE_PAGES));
      laterDests = dests.slice(FIRST_OUTLINE_PAGES);
      return items;
    })
    .catch((): OutlineItem[] => []);
  let later: Promise<void> | null = null;
  const outlinePages = (): Promise<void> =>
    (later ??= findPages(doc, laterDests).then(() => {
      if (laterDests.length && !destroyed) ctx.onOutlineChange?.();
    }));
  addPages(Math.min(count, FIRST_BOXES));
  standIn();
  await firstDrawn;
  const outline = await outlineRead;
  ctx.container.appendChild(root);
  // The other pages' boxes, watching the pages for the view, the first page's
  // text layer, the pages near it and the reading of the text wait for the
  // task after the one that shows the document, so its first frame is not
  // held by them.
  const textRead = new Promise<void>((resolve) => setTimeout(resolve, 0)).then(() => {
    if (destroyed) return;
    void outlinePages();
    addRest();
    watch();
    void drawNear();
    return readPages();
  });

  const handle: DocumentHandle = {
    backend: 'pdf',
    format: 'pdf',
    el: root,
    pageCount: count,
    capabilities: { pages: true, zoom: true, raw: false, outline: outline.length > 0, search: true },
    destroy() {
      destroyed = true;
      generation++;
      searches++;
      observer?.disconnect();
      for (const v of views) release(v);
      views = [];
      rest = null;
      void doc.destroy().catch(() => {});
      void loading.destroy().catch(() => {});
      root.replaceChildren();
    },
    gotoPage(page) {
      const n = Math.min(count, Math.max(1, Math.floor(page)));
      // A page asked for before its box is made gets it now.
      addRest();
      views[n - 1]?.box.scrollIntoView({ block: 'start', behavior: 'smooth' });
    },
    gotoSection(value) {
      const item = flatten(outline).find((i) => i.id === value || i.title === value);
      if (!item) return;
      if (item.page !== undefined) handle.gotoPage(item.page);
      // An item whose page is still to be found is gone to once it is.
      else
        void outlinePages().then(() => {
          if (!destroyed && item.page !== undefined) handle.gotoPage(item.page);
        });
    },
    async search(text) {
      // The newest search wins: an earlier one still waiting for the text marks nothing.
      const token = ++searches;
      clearHits(root);
      marked = null;
      pendingActive = null;
      const query = text.trim().toLowerCase();
      if (!query) return [];
      await textRead;
      if (token !== searches || destroyed) return [];
      const { hits, first: firsts } = searchPageTexts(texts, query);
      const index = new Map(hits.map((h) => [h.id, h.index]));
      marked = { query, first: firsts, index };
      for (const v of views) {
        if (v.text && v.textBuilt === generation) markText(v.text, query, firsts[v.n - 1], v.n, (id) => index.get(id) ?? -1);
      }
      return hits;
    },
    highlight(hitId) {
      pendingActive = null;
      highlightHit(root, hitId);
      if (hitId && marked?.index.has(hitId) && !root.querySelector(`mark.viewer-hit.is-active`)) pendingActive = hitId;
    },
    setZoom(z) {
      zoom = clampZoom(z);
      generation++;
      // The search's marks are made again on the new text layers as they are built, the active one with them.
      pendingActive = root.querySelector('mark.viewer-hit.is-active')?.getAttribute('data-hit-id') ?? pendingActive;
      build();
      void drawNear();
    },
    getZoom: () => zoom,
    getOutline: () => outline,
    getVisibleText: () =>
      texts
        .map((t) => itemStrings(t).map(({ str, eol }) => str + (eol ? '\n' : '')).join(''))
        .filter(Boolean)
        .join('\n\n')
        .trim(),
  };
  return handle;
}
