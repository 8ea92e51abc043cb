// The document viewer: the tab strip, the active tab's toolbar, the side
// panel and the document host. Every tab's controller root lives in the host;
// only the active one is shown, so switching tabs keeps each document as it
// was drawn and where it was scrolled.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useTabRow } from '../../workspace/tab-row';
import { ViewerSidePanel } from './viewer-side-panel';
import { activateTab, activeViewerTab, closeViewerTab, viewerTabs, type ViewerTab } from './viewer-tabs';
import { ViewerToolbar } from './viewer-toolbar';
import { titleOf } from './viewer-core';

/** How long a loading panel stays blank, so that quick opens do not flash. */
export const LOADING_GRACE_MS = 300;

function TabStrip({ tabs, active }: { tabs: ViewerTab[]; active: string | null }) {
  const row = useRef<HTMLDivElement | null>(null);
  useTabRow(row, '.viewer-tab.is-active', `${active}:${tabs.length}`);
  return (
    <div class="viewer-tabs plx-noscroll" role="tablist" ref={row}>
      {tabs.map((tab) => {
        const s = tab.state.value;
        return (
          <div
            key={tab.id}
            class={'viewer-tab' + (tab.id === active ? ' is-active' : '')}
            role="tab"
            aria-selected={tab.id === active}
            title={tab.path}
            data-tab-id={tab.id}
            onClick={() => activateTab(tab.id)}
          >
            <span class="viewer-tab-dot" data-phase={s.phase} />
            <span class="viewer-tab-title">{s.title || titleOf(tab.path)}</span>
            <button
              class="viewer-tab-close"
              title="Close"
              onClick={(e) => {
                e.stopPropagation();
                closeViewerTab(tab.id);
              }}
            >
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}

function LoadingPanel({ label }: { label: string }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), LOADING_GRACE_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div class="viewer-state viewer-state-loading" aria-busy="true">
      {shown && (
        <>
          <span class="viewer-spin" aria-hidden="true" />
          <span class="viewer-state-label">{label}</span>
        </>
      )}
    </div>
  );
}

function StatePanel({ tab }: { tab: ViewerTab }) {
  const s = tab.state.value;
  if (s.phase === 'ready') return null;
  if (s.phase === 'error') {
    return (
      <div class="viewer-state viewer-state-error" role="alert">
        <div class="viewer-state-glyph">⚠</div>
        <h3>Couldn’t open this document</h3>
        <p class="viewer-state-text">{s.error}</p>
        <button class="w3-btn" onClick={() => void tab.controller.open(tab.path)}>Retry</button>
      </div>
    );
  }
  if (s.phase === 'empty') {
    return (
      <div class="viewer-state viewer-state-empty">
        <div class="viewer-state-glyph">◍</div>
        <h3>Empty file</h3>
        <p class="viewer-state-text">There’s nothing to display for {s.title || titleOf(tab.path)}.</p>
      </div>
    );
  }
  const label = s.status || (s.phase === 'converting' ? 'Converting…' : 'Loading…');
  // Keyed by the open, so every new open (a Retry too) starts blank again.
  return <LoadingPanel key={`${tab.id}:${s.path}:${s.phase === 'idle' ? 'idle' : 'open'}`} label={label} />;
}

function DocumentHost({ tabs, active }: { tabs: ViewerTab[]; active: ViewerTab }) {
  const roots = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = roots.current!;
    const open = new Set<Element>(tabs.map((t) => t.controller.root));
    for (const child of [...el.children]) if (!open.has(child)) child.remove();
    for (const tab of tabs) {
      const root = tab.controller.root;
      if (root.parentNode !== el) el.appendChild(root);
      root.hidden = tab !== active;
    }
  });
  const ready = active.state.value.phase === 'ready';
  return (
    <div class={'viewer-host' + (ready ? ' is-ready' : '')}>
      <div class="viewer-roots" ref={roots} />
      <StatePanel tab={active} />
    </div>
  );
}

export function DocumentViewer() {
  const tabs = viewerTabs.value;
  const activeId = activeViewerTab.value;
  const active = tabs.find((t) => t.id === activeId);
  if (!tabs.length || !active) {
    return (
      <div class="viewer-empty">
        <div class="viewer-empty-glyph">▤</div>
        <h3>Document Viewer</h3>
        <p>Open a file from Files or Ask to read, search, and cite it here.</p>
      </div>
    );
  }
  return (
    <div class="viewer-doc-viewer">
      <TabStrip tabs={tabs} active={activeId} />
      <ViewerToolbar key={active.id} tab={active} />
      <div class="viewer-main">
        <ViewerSidePanel tab={active} />
        <DocumentHost tabs={tabs} active={active} />
      </div>
    </div>
  );
}
