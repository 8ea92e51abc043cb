// pdf.js, loaded at the first PDF mount. Its worker is a build-named file of
// the page's own origin ("/assets/pdf.worker.min-…").
import { GlobalWorkerOptions } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

GlobalWorkerOptions.workerSrc = workerUrl;

export { getDocument, TextLayer, RenderingCancelledException } from 'pdfjs-dist';
export type { PDFDocumentProxy, PDFDocumentLoadingTask, PDFPageProxy, RenderTask } from 'pdfjs-dist';
