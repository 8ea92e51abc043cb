// Images: the bytes as an object URL, released when the document closes.

import { el } from './dom-build';
import { domDocument } from './dom-document';
import { imageTypeOf } from './type-tables';
import type { DocumentHandle, MountContext } from './viewer-types';

export async function mountImage(ctx: MountContext): Promise<DocumentHandle> {
  const url = URL.createObjectURL(new Blob([ctx.bytes as BlobPart], { type: imageTypeOf(ctx.ext) }));
  const scroll = el('div', 'viewer-scroll viewer-image-scroll');
  const frame = el('div', 'viewer-image');
  const img = el('img');
  img.alt = ctx.path;
  img.decoding = 'async';
  img.src = url;
  frame.appendChild(img);
  scroll.appendChild(frame);
  ctx.container.appendChild(scroll);
  return domDocument(scroll, frame, ctx.ext, {
    zoom: ctx.zoom,
    capabilities: { search: false, outline: false },
    cleanup: () => URL.revokeObjectURL(url),
  });
}
