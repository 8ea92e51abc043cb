// Resizable panes: a divider the user drags to change a pane's width, and the
// width kept in local storage between visits. A stored width is outside
// input (another version, a hand edit): it is used only when it is a number
// other than 0 within the pane's range.

import { useEffect, useRef, useState } from 'preact/hooks';
import { followPointer } from './follow-pointer';
import { lsGet, lsSet } from './local-storage';

/** A pane's stored width: its storage key, the width without one, and the range it keeps to. */
export interface WidthSpec {
  key: string;
  fallback: number;
  min: number;
  max: number;
}

/** A width rounded and held within the range. */
export function clampWidth(spec: WidthSpec, width: number): number {
  if (!Number.isFinite(width)) return spec.fallback;
  return Math.min(spec.max, Math.max(spec.min, Math.round(width)));
}

/** The stored width when it is usable, else the fallback. */
export function storedWidth(spec: WidthSpec): number {
  const raw = lsGet(spec.key);
  if (raw === null || raw.trim() === '') return spec.fallback;
  const n = Number(raw);
  if (!Number.isFinite(n) || n === 0 || n < spec.min || n > spec.max) return spec.fallback;
  return Math.round(n);
}

/** Holds a width within the range and stores it (a refused write is ignored); answers what was kept. */
export function storeWidth(spec: WidthSpec, width: number): number {
  const kept = clampWidth(spec, width);
  lsSet(spec.key, String(kept));
  return kept;
}

/** A pane width read once at first render; the setter clamps and stores every change. */
export function useStoredWidth(spec: WidthSpec): [number, (width: number) => void] {
  const [width, setWidth] = useState(() => storedWidth(spec));
  const set = (next: number) => setWidth(storeWidth(spec, next));
  return [width, set];
}

export interface PaneSplitterProps {
  /** The pane's width now; a drag moves it from its value at the press. */
  width: number;
  /** Which way the pane grows: "right" for a pane left of the divider, "left" for one right of it. */
  grows: 'right' | 'left';
  onResize: (width: number) => void;
  min?: number;
  max?: number;
  label?: string;
}

const KEY_STEP = 16;

/** The divider's width in the row (the style sheet's w3-split). */
export const SPLIT_WIDTH = 5;

/**
 * A vertical divider. Pressing it and moving the pointer changes the width by
 * the pointer's whole horizontal movement since the press; it is marked as
 * dragging until the pointer is released. Arrow keys move it in steps.
 */
export function PaneSplitter({ width, grows, onResize, min, max, label = 'Resize pane' }: PaneSplitterProps) {
  const [dragging, setDragging] = useState(false);
  const drag = useRef<{ x: number; width: number } | null>(null);
  const latest = useRef({ onResize, sign: grows === 'right' ? 1 : -1 });
  latest.current = { onResize, sign: grows === 'right' ? 1 : -1 };
  const stopDrag = useRef<(() => void) | null>(null);

  useEffect(() => () => stopDrag.current?.(), []);

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    stopDrag.current?.();
    drag.current = { x: e.clientX, width };
    setDragging(true);
    const body = document.body;
    const cursor = body.style.cursor;
    const select = body.style.userSelect;
    body.style.cursor = 'col-resize';
    body.style.userSelect = 'none';
    const move = (ev: PointerEvent) => {
      const start = drag.current;
      if (!start) return;
      latest.current.onResize(start.width + latest.current.sign * (ev.clientX - start.x));
    };
    stopDrag.current = followPointer(window, move, () => {
      body.style.cursor = cursor;
      body.style.userSelect = select;
      drag.current = null;
      stopDrag.current = null;
      setDragging(false);
    });
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const step = e.key === 'ArrowRight' ? KEY_STEP : e.key === 'ArrowLeft' ? -KEY_STEP : 0;
    if (!step) return;
    e.preventDefault();
    onResize(width + latest.current.sign * step);
  };

  return (
    <div
      class={`w3-split${dragging ? ' is-drag' : ''}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuenow={width}
      aria-valuemin={min}
      aria-valuemax={max}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onKeyDown={onKeyDown}
    />
  );
}
