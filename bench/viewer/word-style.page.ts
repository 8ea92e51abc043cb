// The page side of word-style.bench.ts: a Word document drawn by docx-preview
// the way the viewer draws it, then its style sheet scoped again and again by
// the viewer's scoper and by the floor, alternating, each call timed alone.
import { renderAsync } from '../../web/files/viewer/lib-word';
import { newDocumentScope, scopeDocumentCss, scopeInlineStyles } from '../../web/files/viewer/scope-css';
import { scopeDocumentCssFloor } from './word-style-floor';

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

async function drawn(url: string): Promise<{ css: string; body: HTMLElement }> {
  const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  const body = document.createElement('div');
  const styles = document.createElement('div');
  await renderAsync(bytes, body, styles, { className: 'docx', inWrapper: false, ignoreLastRenderedPageBreak: true, experimental: true, useBase64URL: true });
  return { css: [...styles.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n'), body };
}

async function scoping(url: string, rounds: number) {
  const t = performance.now();
  const { css, body } = await drawn(url);
  const drawMs = performance.now() - t;
  const viewer: number[] = [];
  const floor: number[] = [];
  let rules = 0;
  for (let i = 0; i < rounds; i++) {
    // Alternate which goes first, so neither always runs on a warmer engine.
    const order = i % 2 ? ['floor', 'viewer'] : ['viewer', 'floor'];
    for (const which of order) {
      const t0 = performance.now();
      if (which === 'viewer') rules = scopeDocumentCss(css, newDocumentScope()).css.length;
      else scopeDocumentCssFloor(css);
      (which === 'viewer' ? viewer : floor).push(performance.now() - t0);
    }
  }
  // The document's own inline styles: once, on the drawn body (the viewer runs it once a document).
  const scoped = scopeDocumentCss(css, newDocumentScope());
  const styled = body.querySelectorAll('[style]').length;
  const t0 = performance.now();
  scopeInlineStyles(body, scoped);
  const inline = performance.now() - t0;
  return {
    sheetKB: Math.round(css.length / 1024),
    outKB: Math.round(rules / 1024),
    elements: body.querySelectorAll('*').length,
    styled,
    fonts: scoped.fonts.size,
    viewerMedian: median(viewer),
    viewerP95: p95(viewer),
    floorMedian: median(floor),
    floorP95: p95(floor),
    inline,
    drawMs,
  };
}

Object.assign(window, { scoping, benchReady: true });
