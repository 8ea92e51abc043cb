// The side panel: the search results of the active tab, else the document's
// outline.

import { Fragment } from 'preact';
import { activateHit, type ViewerTab } from './viewer-tabs';
import type { OutlineItem } from './viewer-types';

function OutlineRows({ tab, items }: { tab: ViewerTab; items: OutlineItem[] }) {
  const c = tab.controller;
  const go = (item: OutlineItem) => {
    try {
      if (item.anchor) c.gotoSection(item.anchor);
      else if (item.page !== undefined) void c.gotoPage(item.page);
      else c.gotoSection(item.id);
    } catch {
      // Nowhere to go.
    }
  };
  return (
    <>
      {items.map((item) => (
        <Fragment key={item.id}>
          <button class="viewer-side-row viewer-outline-row" style={{ paddingLeft: `${8 + 12 * item.level}px` }} onClick={() => go(item)}>
            <span class="viewer-side-title">{item.title}</span>
            {item.page !== undefined && <span class="viewer-side-page">{item.page}</span>}
          </button>
          {item.children.length > 0 && <OutlineRows tab={tab} items={item.children} />}
        </Fragment>
      ))}
    </>
  );
}

export function ViewerSidePanel({ tab }: { tab: ViewerTab }) {
  const hits = tab.hits.value;
  const ready = tab.state.value.phase === 'ready';
  if (hits.length) {
    const active = tab.activeHit.value;
    return (
      <nav class="viewer-side" aria-label="Results">
        <div class="viewer-side-head">Results · {hits.length}</div>
        <div class="viewer-side-list">
          {hits.map((hit) => (
            <button key={hit.id} class={'viewer-side-row viewer-hit-row' + (hit.id === active ? ' is-active' : '')} onClick={() => activateHit(tab, hit)}>
              {hit.page !== undefined && <span class="viewer-side-page">p{hit.page}</span>}
              <span class="viewer-side-snippet">{hit.snippet}</span>
            </button>
          ))}
        </div>
      </nav>
    );
  }
  const outline = ready ? tab.controller.getOutline() : [];
  return (
    <nav class="viewer-side" aria-label="Outline">
      <div class="viewer-side-head">Outline</div>
      {outline.length ? (
        <div class="viewer-side-list">
          <OutlineRows tab={tab} items={outline} />
        </div>
      ) : (
        <p class="viewer-side-empty">No outline for this document.</p>
      )}
    </nav>
  );
}
