// HTML files: the sanitised page in a frame whose sandbox allows same-origin
// access only, so nothing in it runs; search, zoom and the outline work on
// the frame's body.

import { decodeUtf8, el } from './dom-build';
import { domDocument } from './dom-document';
import { headingOutline } from './heading-outline';
import { sanitizeHtmlDocument } from './viewer-sanitize';
import type { DocumentHandle, MountContext } from './viewer-types';

// The page's style sheet does not reach into the frame.
const FRAME_STYLE = 'mark.viewer-hit{background:rgba(255,214,10,.45);color:inherit;border-radius:2px}' +
  'mark.viewer-hit.is-active{background:rgba(255,149,0,.85);outline:2px solid rgba(255,149,0,.85)}';

export async function mountHtml(ctx: MountContext): Promise<DocumentHandle> {
  const scroll = el('div', 'viewer-scroll viewer-html-scroll');
  const frame = el('iframe', 'viewer-html-frame');
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.title = ctx.path;
  scroll.appendChild(frame);
  ctx.container.appendChild(scroll);

  // The frame's first document (about:blank) already reads "complete"; the
  // file's document is there only at the load event after srcdoc is set.
  const loaded = new Promise<void>((resolve) => frame.addEventListener('load', () => resolve(), { once: true }));
  frame.srcdoc = sanitizeHtmlDocument(decodeUtf8(ctx.bytes));
  await loaded;

  let zoom = ctx.zoom;
  const build = (): DocumentHandle => {
    const doc = frame.contentDocument!;
    const style = doc.createElement('style');
    style.textContent = FRAME_STYLE;
    doc.head.appendChild(style);
    return domDocument(scroll, doc.body, ctx.ext, { zoom, outline: headingOutline(doc.body) });
  };
  let inner = build();
  // A frame taken out of the page and put back loads its document again.
  frame.addEventListener('load', () => {
    zoom = inner.getZoom();
    inner = build();
  });

  return {
    backend: 'dom',
    format: ctx.ext,
    el: scroll,
    get capabilities() {
      return inner.capabilities;
    },
    destroy: () => inner.destroy(),
    gotoPage: () => {},
    gotoSection: (v) => inner.gotoSection(v),
    search: (t) => inner.search(t),
    highlight: (id) => inner.highlight(id),
    setZoom: (z) => inner.setZoom(z),
    getZoom: () => inner.getZoom(),
    getOutline: () => inner.getOutline(),
    getVisibleText: () => inner.getVisibleText(),
  };
}
