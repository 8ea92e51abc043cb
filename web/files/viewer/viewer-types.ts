// The contract between the viewer controller and its renderers: what a
// renderer is handed (`MountContext`) and what it hands back (`DocumentHandle`).

export type ViewerPhase = 'idle' | 'loading' | 'converting' | 'ready' | 'error' | 'empty';

export interface ViewerState {
  phase: ViewerPhase;
  path: string;
  title: string;
  zoom: number;
  status?: string;
  error?: string;
  pageCount?: number;
}

export interface ViewerCapabilities {
  pages: boolean;
  zoom: boolean;
  raw: boolean;
  outline: boolean;
  search: boolean;
}

export interface OutlineItem {
  id: string;
  title: string;
  /** 0 at the top. */
  level: number;
  page?: number;
  anchor?: string;
  children: OutlineItem[];
}

export interface SearchHit {
  /** The hit mark's `data-hit-id`. */
  id: string;
  index: number;
  page?: number;
  snippet: string;
}

export type ByteLoader = (path: string) => Promise<Uint8Array>;

export interface MountContext {
  /** The controller's root element, which the renderer fills. */
  container: HTMLElement;
  bytes: Uint8Array;
  path: string;
  ext: string;
  zoom: number;
  loadBytes: ByteLoader;
  onStatus: (text: string) => void;
  /** The outline got pages its items lacked when the document showed. */
  onOutlineChange?: () => void;
}

export interface DocumentHandle {
  backend: 'pdf' | 'dom';
  format: string;
  el: HTMLElement;
  pageCount?: number;
  capabilities: ViewerCapabilities;
  destroy(): void;
  gotoPage(page: number): void | Promise<void>;
  gotoSection(value: string): void;
  search(text: string): Promise<SearchHit[]>;
  highlight(hitId?: string | null): void;
  setZoom(zoom: number): void;
  getZoom(): number;
  getOutline(): OutlineItem[];
  /** The document's text; a promise while part of it is still being read in. */
  getVisibleText(): string | Promise<string>;
  /** Resolves once the whole document is read in, where it shows before that (a table's later rows). */
  whenRead?(): Promise<void>;
  /** Only where the document has a raw source view: flips it, answers the new state. */
  toggleRaw?(): boolean;
}

export type Mount = (ctx: MountContext) => Promise<DocumentHandle>;

export interface RendererEntry {
  id: string;
  backend: 'pdf' | 'dom';
  label: string;
  extensions: readonly string[];
  mount: Mount;
}

export const NO_CAPABILITIES: Readonly<ViewerCapabilities> = Object.freeze({
  pages: false, zoom: false, raw: false, outline: false, search: false,
});

/** The error shown for a document that failed without a message of its own. */
export const DEFAULT_ERROR = 'Could not open this document.';

export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 6;

/** A zoom factor held within 0.25 to 6 (1 for anything that is not a number). */
export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return 1;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}
