// The page's text size: one zoom factor for the whole page, stepped by the top
// bar's "A−" and "A+" and kept in local storage across reloads.
import { signal } from '@preact/signals';
import { lsGet, lsSet } from '../foundation/local-storage';

export const ZOOM_KEY = 'lyrvan.pallix.zoom';
export const ZOOM_MIN = 0.8;
export const ZOOM_MAX = 1.6;
export const ZOOM_STEP = 0.1;

/** The stored text as a zoom factor: a finite number within 0.8..1.6, else 1. */
export function parseStoredZoom(text: string | null): number {
  if (text === null || text.trim() === '') return 1;
  const n = Number(text);
  return Number.isFinite(n) && n >= ZOOM_MIN && n <= ZOOM_MAX ? n : 1;
}

/** One step of "A−" (−0.1) or "A+" (+0.1): clamped, then rounded to two decimals. */
export function stepZoom(value: number, delta: number): number {
  const clamped = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, value + delta));
  return Math.round(clamped * 100) / 100;
}

/** The factor as a whole percentage, e.g. "110%". */
export function zoomPercent(value: number): string {
  return `${Math.round(value * 100)}%`;
}

export const textSize = signal<number>(parseStoredZoom(lsGet(ZOOM_KEY)));

/** Writes the factor on the root element and stores it; a refused write is ignored. */
export function applyTextSize(value: number = textSize.peek()): void {
  if (typeof document !== 'undefined') document.documentElement.style.setProperty('zoom', String(value));
  lsSet(ZOOM_KEY, String(value));
}

export function setTextSize(value: number): void {
  textSize.value = value;
  applyTextSize(value);
}

export const smallerText = () => setTextSize(stepZoom(textSize.peek(), -ZOOM_STEP));
export const largerText = () => setTextSize(stepZoom(textSize.peek(), ZOOM_STEP));
export const resetTextSize = () => setTextSize(1);
