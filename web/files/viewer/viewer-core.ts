// The viewer's core: which renderer shows a vault path, and the per-document
// controller that loads the bytes, mounts the renderer into its root and keeps
// the document's phase. The newest open of a controller always wins.

import { mountCode } from './render-code';
import { mountCsv } from './render-csv';
import { mountDocx } from './render-docx';
import { mountHtml } from './render-html';
import { mountImage } from './render-image';
import { mountMarkdown } from './render-markdown';
import { mountOfficeConverted } from './render-office';
import { mountPdf } from './render-pdf';
import { mountSheet } from './render-sheet';
import { loadVaultBytes } from './vault-bytes';
import {
  DEFAULT_ERROR,
  NO_CAPABILITIES,
  type ByteLoader,
  type DocumentHandle,
  type MountContext,
  type OutlineItem,
  type RendererEntry,
  type SearchHit,
  type ViewerCapabilities,
  type ViewerState,
} from './viewer-types';

export { convertOfficeToPdf, loadVaultBytes } from './vault-bytes';
export type {
  DocumentHandle, MountContext, OutlineItem, RendererEntry, SearchHit, ViewerCapabilities, ViewerPhase, ViewerState,
} from './viewer-types';

const renderers: readonly RendererEntry[] = Object.freeze([
  { id: 'pdf', backend: 'pdf', label: 'PDF', extensions: ['pdf'], mount: mountPdf },
  {
    id: 'office-convert', backend: 'pdf', label: 'Presentation / Office (converted)',
    extensions: ['pptx', 'ppt', 'odp', 'key', 'pages', 'numbers', 'odg', 'vsdx'], mount: mountOfficeConverted,
  },
  { id: 'docx', backend: 'dom', label: 'Word', extensions: ['docx', 'docm'], mount: mountDocx },
  { id: 'sheet', backend: 'dom', label: 'Spreadsheet', extensions: ['xlsx', 'xls', 'xlsm', 'ods'], mount: mountSheet },
  { id: 'csv', backend: 'dom', label: 'CSV', extensions: ['csv', 'tsv'], mount: mountCsv },
  {
    id: 'image', backend: 'dom', label: 'Image',
    extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'ico', 'avif'], mount: mountImage,
  },
  { id: 'html', backend: 'dom', label: 'HTML', extensions: ['html', 'htm', 'xhtml'], mount: mountHtml },
  { id: 'markdown', backend: 'dom', label: 'Markdown', extensions: ['md', 'markdown', 'mdx', 'mdown', 'mkd'], mount: mountMarkdown },
  {
    id: 'code', backend: 'dom', label: 'Code / Text',
    extensions: [
      'ts', 'tsx', 'js', 'jsx', 'mjs', 'cjs', 'go', 'rs', 'py', 'rb', 'java', 'c', 'h', 'cpp', 'cc', 'cs', 'php', 'swift',
      'kt', 'sh', 'bash', 'zsh', 'json', 'yaml', 'yml', 'toml', 'ini', 'css', 'scss', 'sql', 'xml', 'txt', 'log', 'env',
      'gitignore', 'dockerfile', 'makefile', 'conf',
    ],
    mount: mountCode,
  },
] satisfies RendererEntry[]);

const byExtension = new Map<string, RendererEntry>();
for (const r of renderers) for (const ext of r.extensions) byExtension.set(ext, r);

function lastSegment(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/**
 * The type key of a path: the text after the last dot of its last segment,
 * lower-cased, or the whole segment lower-cased when it has no dot after its
 * first character ("Makefile" gives "makefile", ".env" gives ".env").
 */
export function extOf(path: string): string {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(dot + 1) : name).toLowerCase();
}

/** The renderer of a path; unknown types are shown as text by the code renderer. */
export function resolveRenderer(file: { path: string }): RendererEntry {
  return byExtension.get(extOf(file.path)) ?? byExtension.get('txt')!;
}

/** The title of a path: its last segment, or the whole path when that is empty. */
export function titleOf(path: string): string {
  return lastSegment(path) || path;
}

export const RendererRegistry = {
  renderers,
  resolveRenderer,
  extOf,
  mount: (entry: RendererEntry, ctx: MountContext): Promise<DocumentHandle> => entry.mount(ctx),
};

export { DEFAULT_ERROR };

export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  return DEFAULT_ERROR;
}

export type ViewerListener = (state: ViewerState) => void;

export interface ViewerController {
  root: HTMLElement;
  readonly state: ViewerState;
  open(path: string): Promise<void>;
  gotoPage(page: number): void | Promise<void>;
  gotoSection(value: string): void;
  search(text: string): Promise<SearchHit[]>;
  highlight(hitId?: string | null): void;
  setZoom(zoom: number): void;
  getZoom(): number;
  getOutline(): OutlineItem[];
  getVisibleText(): string | Promise<string>;
  toggleRaw(): boolean;
  getCapabilities(): ViewerCapabilities;
  subscribe(listener: ViewerListener): () => void;
  destroy(): void;
}

export interface ControllerDeps {
  loadBytes?: ByteLoader;
  resolve?: (file: { path: string }) => RendererEntry;
}

export function createViewerController(deps: ControllerDeps = {}): ViewerController {
  const loadBytes = deps.loadBytes ?? loadVaultBytes;
  const resolve = deps.resolve ?? resolveRenderer;
  const root = document.createElement('div');
  root.className = 'viewer-canvas';
  const state: ViewerState = { phase: 'idle', path: '', title: '', zoom: 1 };
  const listeners = new Set<ViewerListener>();
  let token = 0;
  let handle: DocumentHandle | null = null;

  const notify = () => {
    for (const l of [...listeners]) l({ ...state });
  };
  const enter = (patch: Partial<ViewerState>, drop: Array<keyof ViewerState> = []) => {
    Object.assign(state, patch);
    for (const k of drop) delete state[k];
    notify();
  };
  const dropHandle = () => {
    const old = handle;
    handle = null;
    try {
      old?.destroy();
    } catch {
      // A failing clean-up must not keep the next document out.
    }
  };

  const controller: ViewerController = {
    root,
    state,
    async open(path) {
      const mine = ++token;
      const current = () => mine === token;
      dropHandle();
      root.replaceChildren();
      enter({ phase: 'loading', path, title: titleOf(path), status: 'Loading…' }, ['error', 'pageCount']);

      let bytes: Uint8Array;
      try {
        bytes = await loadBytes(path);
      } catch (err) {
        if (current()) enter({ phase: 'error', error: errorText(err) }, ['status']);
        return;
      }
      if (!current()) return;
      if (!bytes || bytes.byteLength === 0) {
        enter({ phase: 'empty' }, ['status']);
        return;
      }

      const entry = resolve({ path });
      const ctx: MountContext = {
        container: root,
        bytes,
        path,
        ext: extOf(path),
        zoom: state.zoom,
        loadBytes,
        onStatus: (text) => {
          if (!current()) return;
          if (text && entry.id === 'office-convert' && state.phase !== 'converting' && state.phase === 'loading') {
            enter({ phase: 'converting', status: text });
            return;
          }
          state.status = text;
          if (state.phase === 'loading' || state.phase === 'converting') notify();
        },
        // Listeners read the outline anew on each state they are given.
        onOutlineChange: () => {
          if (current() && state.phase === 'ready') notify();
        },
      };
      let mounted: DocumentHandle;
      try {
        mounted = await entry.mount(ctx);
      } catch (err) {
        if (current()) {
          root.replaceChildren();
          enter({ phase: 'error', error: errorText(err) }, ['status']);
        }
        return;
      }
      if (!current()) {
        try {
          mounted.destroy();
        } catch {
          // Stale anyway.
        }
        return;
      }
      handle = mounted;
      const patch: Partial<ViewerState> = { phase: 'ready', zoom: mounted.getZoom() };
      const drop: Array<keyof ViewerState> = ['status', 'error'];
      if (mounted.pageCount !== undefined) patch.pageCount = mounted.pageCount;
      else drop.push('pageCount');
      enter(patch, drop);
    },
    gotoPage: (page) => handle?.gotoPage(page),
    gotoSection: (value) => handle?.gotoSection(value),
    search: async (text) => (handle ? handle.search(text) : []),
    highlight: (hitId) => handle?.highlight(hitId),
    setZoom(zoom) {
      if (!handle) {
        enter({ zoom });
        return;
      }
      handle.setZoom(zoom);
      enter({ zoom: handle.getZoom() });
    },
    getZoom: () => (handle ? handle.getZoom() : state.zoom),
    getOutline: () => handle?.getOutline() ?? [],
    getVisibleText: () => handle?.getVisibleText() ?? '',
    toggleRaw: () => (handle?.toggleRaw ? handle.toggleRaw() : false),
    getCapabilities: () => (handle ? { ...handle.capabilities } : { ...NO_CAPABILITIES }),
    subscribe(listener) {
      listeners.add(listener);
      listener({ ...state });
      return () => listeners.delete(listener);
    },
    destroy() {
      token++;
      listeners.clear();
      dropHandle();
      root.replaceChildren();
    },
  };
  return controller;
}
