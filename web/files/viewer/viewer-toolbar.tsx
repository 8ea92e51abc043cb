// The toolbar of the active tab: zoom, pages, in-document search and the
// actions. Controls follow the document's capabilities once it is ready.

import { useState } from 'preact/hooks';
import { isDesktopShell } from '../../foundation/bridge';
import {
  dispatchViewerEvent,
  openDocumentWindow,
  runSearch,
  stepHit,
  steppedZoom,
  toggleRawView,
  type ViewerTab,
} from './viewer-tabs';
import { NO_CAPABILITIES } from './viewer-types';

export function ViewerToolbar({ tab }: { tab: ViewerTab }) {
  const state = tab.state.value;
  const ready = state.phase === 'ready';
  const caps = ready ? tab.controller.getCapabilities() : NO_CAPABILITIES;
  const hits = tab.hits.value;
  const active = hits.findIndex((h) => h.id === tab.activeHit.value);
  const [pageText, setPageText] = useState('');
  const c = tab.controller;

  const goto = (e: Event) => {
    e.preventDefault();
    const n = Number(pageText);
    if (Number.isFinite(n) && n > 0) void Promise.resolve(c.gotoPage(n)).catch(() => {});
  };

  return (
    <div class="viewer-toolbar" role="toolbar">
      <div class="viewer-tool-group">
        <button class="viewer-tool" title="Zoom out" disabled={!caps.zoom} onClick={() => c.setZoom(steppedZoom(c.getZoom(), -0.1))}>−</button>
        <span class="viewer-zoom-label">{Math.round(state.zoom * 100)}%</span>
        <button class="viewer-tool" title="Zoom in" disabled={!caps.zoom} onClick={() => c.setZoom(steppedZoom(c.getZoom(), 0.1))}>+</button>
        <button class="viewer-tool" title="Reset zoom" disabled={!caps.zoom} onClick={() => c.setZoom(1)}>⤢</button>
      </div>
      {caps.pages && (
        <form class="viewer-tool-group viewer-pages" onSubmit={goto}>
          <input
            class="viewer-page-input"
            inputMode="numeric"
            placeholder="Pg"
            aria-label="Page"
            value={pageText}
            onInput={(e) => setPageText((e.target as HTMLInputElement).value)}
          />
          <span class="viewer-page-count">/ {state.pageCount ?? '—'}</span>
        </form>
      )}
      <div class="viewer-tool-group viewer-find">
        <input
          class="viewer-search"
          type="search"
          placeholder="Search in document"
          aria-label="Search in document"
          disabled={!caps.search}
          value={tab.query.value}
          onInput={(e) => void runSearch(tab, (e.target as HTMLInputElement).value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') stepHit(tab, e.shiftKey ? -1 : 1);
          }}
        />
        {hits.length > 0 && <span class="viewer-hit-count">{active + 1}/{hits.length}</span>}
        <button class="viewer-tool" title="Previous match" disabled={!hits.length} onClick={() => stepHit(tab, -1)}>↑</button>
        <button class="viewer-tool" title="Next match" disabled={!hits.length} onClick={() => stepHit(tab, 1)}>↓</button>
      </div>
      <div class="viewer-tool-spacer" />
      <div class="viewer-tool-group">
        {caps.raw && (
          <button class={'viewer-tool' + (tab.isRaw.value ? ' is-active' : '')} title="Toggle raw source" aria-pressed={tab.isRaw.value} onClick={() => toggleRawView(tab)}>
            {'</>'}
          </button>
        )}
        <button class="viewer-tool" title="Copy path" onClick={() => void navigator.clipboard?.writeText(tab.path).catch(() => {})}>⧉</button>
        <button class="viewer-tool" title="Add to chat context" onClick={() => void Promise.resolve(c.getVisibleText()).then((text) => dispatchViewerEvent('lyrvan:viewer:add-to-context', { path: tab.path, text }))}>✦</button>
        <button class="viewer-tool" title="Reveal in Files" onClick={() => dispatchViewerEvent('lyrvan:viewer:reveal', { path: tab.path })}>▦</button>
        <button class="viewer-tool" title="Export" onClick={() => dispatchViewerEvent('lyrvan:viewer:export', { path: tab.path })}>⭳</button>
        {isDesktopShell() && (
          <button class="viewer-tool" title="Open in new window" onClick={() => openDocumentWindow(tab)}>⧉↗</button>
        )}
      </div>
    </div>
  );
}
