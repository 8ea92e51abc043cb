// The document handle shared by every renderer that builds page content
// (all but the PDF ones): zoom through CSS, sections by id, search and the
// visible text, and an optional raw source view that those follow while shown.

import { clearHits, highlightHit, searchDocument, visibleText, type SearchRegion } from './doc-search';
import { clampZoom, type DocumentHandle, type OutlineItem, type ViewerCapabilities } from './viewer-types';

export interface DomDocumentOptions {
  zoom?: number;
  outline?: OutlineItem[];
  /** The raw source view, hidden at first. */
  raw?: HTMLElement;
  capabilities?: Partial<ViewerCapabilities>;
  /** Runs on destroy, before the scroll element is emptied. */
  cleanup?: () => void;
  /** Answers the visible text in place of the shown element's rendered text. */
  visibleText?: () => string;
  /** Parts of the content that search their own data (tables drawing only the rows in view). */
  regions?: readonly SearchRegion[];
  /** While part of the content is still being read in: resolves once it all is. Search and the visible text wait for it. */
  whenRead?: () => Promise<void> | null;
}

/** A CSS identifier escape, with a fallback where `CSS.escape` is missing. */
export function cssEscape(value: string): string {
  const css = (globalThis as { CSS?: { escape?: (v: string) => string } }).CSS;
  if (typeof css?.escape === 'function') return css.escape(value);
  return value.replace(/[^A-Za-z0-9_-]/g, '\\$&');
}

export function domDocument(
  scroll: HTMLElement,
  content: HTMLElement,
  format: string,
  options: DomDocumentOptions = {},
): DocumentHandle {
  const { raw, outline = [], cleanup } = options;
  const regions = (): readonly SearchRegion[] => (rawShown && raw ? [] : options.regions ?? []);
  let zoom = clampZoom(options.zoom || 1);
  let rawShown = false;
  let searches = 0;
  const shown = (): HTMLElement => (rawShown && raw ? raw : content);
  const applyZoom = () => {
    content.style.setProperty('zoom', String(zoom));
    raw?.style.setProperty('zoom', String(zoom));
  };
  applyZoom();
  if (raw) raw.hidden = true;

  const handle: DocumentHandle = {
    backend: 'dom',
    format,
    el: scroll,
    capabilities: { pages: false, zoom: true, raw: !!raw, outline: outline.length > 0, search: true, ...options.capabilities },
    destroy() {
      clearHits(content, options.regions);
      try {
        cleanup?.();
      } finally {
        scroll.replaceChildren();
      }
    },
    gotoPage() {},
    gotoSection(value) {
      const root = shown();
      const esc = cssEscape(value);
      const target =
        root.querySelector(`#${esc}`) ?? root.querySelector(`[data-anchor="${esc}"]`) ?? (root.id === value ? root : null);
      target?.scrollIntoView({ block: 'start', behavior: 'smooth' });
    },
    async search(text) {
      const mine = ++searches;
      const reading = options.whenRead?.();
      if (reading) {
        await reading;
        // A newer search came while this one waited: it alone marks the hits.
        if (mine !== searches) return [];
      }
      return searchDocument(shown(), text, undefined, regions());
    },
    highlight(hitId) {
      highlightHit(shown(), hitId, regions());
    },
    setZoom(z) {
      zoom = clampZoom(z);
      applyZoom();
    },
    getZoom: () => zoom,
    getOutline: () => outline,
    whenRead: () => options.whenRead?.() ?? Promise.resolve(),
    getVisibleText() {
      if (rawShown || !options.visibleText) return visibleText(shown());
      const own = options.visibleText;
      const reading = options.whenRead?.();
      return reading ? reading.then(own) : own();
    },
  };
  if (raw) {
    handle.toggleRaw = () => {
      rawShown = !rawShown;
      raw.hidden = !rawShown;
      content.hidden = rawShown;
      return rawShown;
    };
  }
  return handle;
}
