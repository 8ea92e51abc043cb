// Types of pdf-writer.mjs.
export interface PdfOutlineEntry {
  title: string;
  page?: number;
  named?: string;
}
export function writePdf(options?: {
  pages?: string[][];
  named?: Record<string, number>;
  outline?: PdfOutlineEntry[];
  size?: [number, number];
  fontSize?: number;
  /** A balanced page tree of nodes of at most this many kids; flat (one node) without it. */
  treeKids?: number;
}): Buffer;
export function needlePages(count: number, options?: { lines?: number; every?: number }): string[][];
