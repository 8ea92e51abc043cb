// The document viewer's tabs: one tab per vault path, each with its own
// controller and the tab's search (query, hits, active hit) and raw view; the
// canvas beside the surface that holds them. Nothing is stored: every page
// load starts with no tab and a 560 px canvas.

import { batch, signal, type Signal } from '@preact/signals';
import { openWindow } from '../../foundation/bridge';
import { newestOnly, type NewestOnly } from '../../foundation/newest-only';
import type { OpenRequest } from '../../foundation/open-requests';
import { createViewerController, titleOf, type ViewerController } from './viewer-core';
import type { SearchHit, ViewerState } from './viewer-types';

export interface ViewerTab {
  id: string;
  path: string;
  controller: ViewerController;
  /** A copy of the controller's state, refreshed through `subscribe`. */
  state: Signal<ViewerState>;
  hits: Signal<SearchHit[]>;
  activeHit: Signal<string | null>;
  query: Signal<string>;
  isRaw: Signal<boolean>;
  unsubscribe: () => void;
  /** Numbers the tab's searches: an answer that a newer search overtook is dropped. */
  searches: NewestOnly;
  /** The text of the newest search whose answer was applied. */
  settledQuery?: string;
}

export const viewerTabs = signal<ViewerTab[]>([]);
export const activeViewerTab = signal<string | null>(null);
export const canvasOpen = signal(false);
export const MIN_CANVAS_WIDTH = 360;
export const MAX_CANVAS_WIDTH = 900;
export const canvasWidth = signal(560);

export function clampCanvasWidth(width: number): number {
  return Math.min(MAX_CANVAS_WIDTH, Math.max(MIN_CANVAS_WIDTH, Math.round(width)));
}

function base36(count: number): string {
  let s = '';
  while (s.length < count) s += Math.random().toString(36).slice(2);
  return s.slice(0, count);
}

export function newTabId(now = Date.now()): string {
  return `vt-${now.toString(36)}-${base36(4)}`;
}

export function tabById(id: string | null): ViewerTab | undefined {
  return id === null ? undefined : viewerTabs.value.find((t) => t.id === id);
}

export function activeTab(): ViewerTab | undefined {
  return tabById(activeViewerTab.value);
}

/** Makes a tab the active one; only its document is shown in the host. */
export function activateTab(id: string | null): void {
  activeViewerTab.value = id;
  for (const t of viewerTabs.value) t.controller.root.hidden = t.id !== id;
}

/** Shows a path: activates its tab, or opens a new tab for it (without waiting for the load). */
export function openInViewer(path: string): ViewerController {
  const existing = viewerTabs.value.find((t) => t.path === path);
  if (existing) {
    activateTab(existing.id);
    return existing.controller;
  }
  const controller = createViewerController();
  const state = signal<ViewerState>({ ...controller.state });
  const tab: ViewerTab = {
    id: newTabId(),
    path,
    controller,
    state,
    hits: signal([]),
    activeHit: signal(null),
    query: signal(''),
    isRaw: signal(false),
    unsubscribe: controller.subscribe((s) => (state.value = s)),
    searches: newestOnly(),
  };
  batch(() => {
    viewerTabs.value = [...viewerTabs.value, tab];
    activateTab(tab.id);
  });
  void controller.open(path);
  return controller;
}

/** Closes a tab; when it was the active one, the last remaining tab becomes active. */
export function closeViewerTab(id: string): void {
  const tab = tabById(id);
  if (!tab) return;
  tab.unsubscribe();
  tab.searches.invalidate();
  tab.controller.destroy();
  batch(() => {
    const rest = viewerTabs.value.filter((t) => t !== tab);
    viewerTabs.value = rest;
    if (activeViewerTab.value === id) activateTab(rest.length ? rest[rest.length - 1].id : null);
  });
}

/** Makes a hit the active one: its page first (for a PDF), then its mark. */
export function activateHit(tab: ViewerTab, hit: SearchHit): void {
  tab.activeHit.value = hit.id;
  try {
    if (hit.page !== undefined) void tab.controller.gotoPage(hit.page);
    tab.controller.highlight(hit.id);
  } catch {
    // The document went away meanwhile.
  }
}

/** The next (+1) or previous (-1) hit from the active one, cyclically. */
export function stepHit(tab: ViewerTab, direction: 1 | -1): void {
  const hits = tab.hits.value;
  if (!hits.length) return;
  const at = hits.findIndex((h) => h.id === tab.activeHit.value);
  const next = at === -1 ? (direction === 1 ? 0 : hits.length - 1) : (at + direction + hits.length) % hits.length;
  activateHit(tab, hits[next]);
}

/**
 * The tab's search field: stores the text, and either clears the hits and the
 * marks (blank text) or searches and activates the first hit. An answer that a
 * newer search overtook changes nothing; since it may still have marked the
 * document after the newer one did, the newest search's marks are put back.
 */
export async function runSearch(tab: ViewerTab, text: string): Promise<void> {
  tab.query.value = text;
  const blank = !text.trim();
  const ticket = tab.searches.begin();
  if (blank) {
    batch(() => {
      tab.hits.value = [];
      tab.activeHit.value = null;
    });
  }
  let hits: SearchHit[];
  try {
    hits = await tab.controller.search(blank ? '' : text);
  } catch {
    hits = [];
  }
  if (!ticket.current()) {
    settledLate(tab);
    return;
  }
  tab.settledQuery = text;
  if (blank) return;
  batch(() => {
    tab.hits.value = hits;
    tab.activeHit.value = null;
  });
  if (hits.length) activateHit(tab, hits[0]);
}

function settledLate(tab: ViewerTab): void {
  const query = tab.query.value;
  // Only once the newest search has answered; otherwise its own answer repaints.
  if (tab.settledQuery !== query) return;
  const ticket = tab.searches.begin();
  const blank = !query.trim();
  tab.controller.search(blank ? '' : query).then(
    (hits) => {
      if (!ticket.current() || blank) return;
      tab.hits.value = hits;
      const active = hits.find((h) => h.id === tab.activeHit.value) ?? hits[0];
      if (active) activateHit(tab, active);
      else tab.activeHit.value = null;
    },
    () => {},
  );
}

export function toggleRawView(tab: ViewerTab): void {
  tab.isRaw.value = tab.controller.toggleRaw();
}

/** Zoom steps of 0.1, rounded to two decimals; the handle clamps. */
export function steppedZoom(zoom: number, step: number): number {
  return Math.round((zoom + step) * 100) / 100;
}

export type ViewerEventName = 'lyrvan:viewer:add-to-context' | 'lyrvan:viewer:reveal' | 'lyrvan:viewer:export';

export function dispatchViewerEvent(name: ViewerEventName, detail: Record<string, string>): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** A window of its own for the tab's document; failures are ignored. */
export function openDocumentWindow(tab: ViewerTab): void {
  try {
    void openWindow(`viewer-${tab.id}`, {
      url: `/?viewer=${encodeURIComponent(tab.path)}`,
      title: titleOf(tab.path),
      width: 900,
      height: 1000,
    }).catch(() => {});
  } catch {
    // No window then.
  }
}

/** Waits until the controller's running open settles: true when it ends "ready". */
function whenReady(controller: ViewerController): Promise<boolean> {
  const now = controller.state.phase;
  if (now === 'ready') return Promise.resolve(true);
  if (now !== 'loading' && now !== 'converting') return Promise.resolve(false);
  return new Promise((resolve) => {
    let stop: (() => void) | null = null;
    let done = false;
    stop = controller.subscribe((s) => {
      if (done || s.phase === 'loading' || s.phase === 'converting') return;
      done = true;
      resolve(s.phase === 'ready');
      queueMicrotask(() => stop?.());
    });
  });
}

/** Waits (a few frames at most) until a document root is in the page and shown, so it can scroll. */
async function shown(root: HTMLElement): Promise<void> {
  for (let i = 0; i < 30 && !(root.isConnected && !root.hidden); i++) {
    await new Promise<void>((r) => requestAnimationFrame(() => r()));
  }
}

/**
 * One open request: the canvas opens, the path's tab is shown, and once the
 * document is ready it goes to the page, the section and the first hit of the
 * search text. That search leaves the tab's own field and hits alone.
 */
export async function applyOpenRequest(req: OpenRequest | null): Promise<void> {
  if (!req || !req.path) return;
  canvasOpen.value = true;
  const controller = openInViewer(req.path);
  if (!(await whenReady(controller))) return;
  await shown(controller.root);
  try {
    if (req.page !== undefined) await controller.gotoPage(req.page);
    if (req.section) controller.gotoSection(req.section);
    if (req.search) {
      const hits = await controller.search(req.search);
      if (hits[0]) controller.highlight(hits[0].id);
    }
  } catch {
    // A document that cannot go there stays where it is.
  }
}
