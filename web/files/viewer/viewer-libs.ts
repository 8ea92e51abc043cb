// The viewer's heavy libraries, each loaded by dynamic import when its renderer
// first mounts, so the workspace's first paint carries none of them. A failed
// load is tried again at the next mount.

function once<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () =>
    (pending ??= load().catch((err) => {
      pending = null;
      throw err;
    }));
}

export const loadPdfjs = once(() => import('./lib-pdfjs'));
export const loadWord = once(() => import('./lib-word'));
export const loadCsv = once(() => import('./lib-csv'));
export const loadMarkdownIt = once(() => import('./lib-markdown'));
export const loadHighlighter = once(() => import('./lib-highlight'));
