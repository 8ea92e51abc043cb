// A small line drawing on a 24 by 24 grid: strokes 1.6 wide in the current
// text colour, round caps and joins, never filled, a block that never shrinks.
// The shell's icons and the surfaces' own icon sets draw through it.
import { h } from 'preact';

export type LineShape =
  | ['path', { d: string }]
  | ['circle', { cx: number; cy: number; r: number }]
  | ['ellipse', { cx: number; cy: number; rx: number; ry: number }]
  | ['rect', { x: number; y: number; width: number; height: number; rx?: number }];

export interface LineDrawingProps {
  shapes: readonly LineShape[];
  /** Pixels, wide and high. */
  size: number;
  /** CSS colour; the text colour unless given. */
  color?: string;
}

export function LineDrawing({ shapes, size, color }: LineDrawingProps) {
  return (
    <svg
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      stroke-width="1.6"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      style={{ color: color ?? 'currentColor', display: 'block', flexShrink: 0, flexGrow: 0 }}
    >
      {shapes.map(([tag, attrs]) => h(tag, attrs))}
    </svg>
  );
}
