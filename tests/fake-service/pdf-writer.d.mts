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
}): Buffer;
export function needlePages(count: number, options?: { lines?: number; every?: number }): string[][];
