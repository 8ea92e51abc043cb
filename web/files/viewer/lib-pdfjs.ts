// pdf.js, loaded at the first PDF mount. Its worker is a build-named file of
// the page's own origin ("/assets/pdf.worker.min-…").
import { GlobalWorkerOptions, PDFWorker } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

GlobalWorkerOptions.workerSrc = workerUrl;

let shared: PDFWorker | null = null;

/**
 * The one worker every document of the page is parsed in. Starting a worker
 * loads and compiles pdf.js's whole parser, which costs more than opening most
 * documents; a document's destroy leaves a worker it was handed running.
 */
export function pdfWorker(): PDFWorker {
  if (!shared || shared.destroyed) shared = new PDFWorker();
  return shared;
}

export { getDocument, TextLayer, RenderingCancelledException } from 'pdfjs-dist';
export type { PDFDocumentProxy, PDFDocumentLoadingTask, PDFPageProxy, RenderTask } from 'pdfjs-dist';
export type { TextContent } from 'pdfjs-dist/types/src/display/api';
