// The viewer canvas: the resizable panel beside the surface that holds the
// document viewer and follows every open request of the page. The workspace's
// room rule says how wide it is beside the surface, or that it lies over the
// surface when the surface would be left too little room.

import { effect } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { openDocument, openRequest } from '../../foundation/open-requests';
import { useCanvasRoom } from '../../workspace/surface-room';
import { DocumentViewer } from './document-viewer';
import { applyOpenRequest, canvasOpen, canvasWidth, clampCanvasWidth } from './viewer-tabs';

// Requests already followed, so that a canvas mounted again does not repeat them.
let lastNonce = 0;
let windowPathTaken = false;

/**
 * A document window starts the page with "?viewer=" and a path; once the
 * workspace is up it shows that document.
 */
function openWindowDocument(): void {
  if (windowPathTaken) return;
  windowPathTaken = true;
  try {
    const path = new URLSearchParams(location.search).get('viewer');
    if (path) openDocument(path);
  } catch {
    // No address to read.
  }
}

function followOpenRequests(): () => void {
  return effect(() => {
    const req = openRequest.value;
    if (!req || req.nonce <= lastNonce) return;
    lastNonce = req.nonce;
    void applyOpenRequest(req);
  });
}

/** The handle's width beside the canvas (the style sheet's resizer). */
const HANDLE_WIDTH = 4;

function ResizeHandle() {
  const drag = useRef<{ x: number; width: number; id: number } | null>(null);
  const el = useRef<HTMLDivElement>(null);
  const move = (e: PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    canvasWidth.value = clampCanvasWidth(d.width - (e.clientX - d.x));
  };
  const end = () => {
    drag.current = null;
    el.current?.classList.remove('is-drag');
  };
  return (
    <div
      ref={el}
      class="resizer resizer-canvas"
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize the document canvas"
      onPointerDown={(e) => {
        // From the width as drawn: the room rule may hold the canvas narrower than its chosen width.
        const shown = (e.currentTarget as HTMLElement).nextElementSibling as HTMLElement | null;
        drag.current = { x: e.clientX, width: shown?.offsetWidth || canvasWidth.value, id: e.pointerId };
        el.current?.classList.add('is-drag');
        try {
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        } catch {
          // Moves still arrive while the pointer stays over the handle.
        }
        e.preventDefault();
      }}
      onPointerMove={(e) => move(e as unknown as PointerEvent)}
      onPointerUp={end}
      onPointerCancel={end}
    />
  );
}

export function ViewerCanvas() {
  useEffect(() => {
    const stop = followOpenRequests();
    openWindowDocument();
    return stop;
  }, []);
  const room = useCanvasRoom(canvasOpen.value, canvasWidth.value, HANDLE_WIDTH);
  if (room.place === 'closed') return null;
  const over = room.place === 'over';
  return (
    <>
      {!over && <ResizeHandle />}
      <aside class={`viewer-canvas${over ? ' is-over' : ''}`} style={over ? undefined : { width: room.width }} aria-label="Document">
        <div class="viewer-canvas-head">
          <span class="viewer-canvas-title">Document</span>
          <button class="icon-btn" title="Close canvas" onClick={() => (canvasOpen.value = false)}>✕</button>
        </div>
        <div class="viewer-canvas-body">
          <DocumentViewer />
        </div>
      </aside>
    </>
  );
}
