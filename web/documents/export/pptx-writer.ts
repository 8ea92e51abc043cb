// The PowerPoint file: a title slide, then one slide per section, on the
// dark deck colours of a 13.33 by 7.5 inch layout. Section bodies are plain
// text; each line of a body is a line of the slide.

import { lazyModule } from './lazy-module';
import type { ExportDoc } from './export-text';

export const loadPptx = lazyModule(() => import('./lib-pptx'));

const BACKGROUND = '0A111E';
const ACCENT = '22D3EE';
const TEXT = 'EAF2FF';
const KICKER = { color: ACCENT, fontSize: 14, charSpacing: 3, fontFace: 'Consolas' } as const;

/** The presentation, ready to be written to bytes or saved by the writer. */
export async function makePresentation(d: ExportDoc) {
  const { PptxGenJS } = await loadPptx();
  const pres = new PptxGenJS();
  pres.defineLayout({ name: 'WIDE', width: 13.33, height: 7.5 });
  pres.layout = 'WIDE';

  const title = pres.addSlide();
  title.background = { color: BACKGROUND };
  title.addText((d.standardName || 'Documents').toUpperCase(), { x: 0.9, y: 5.3, w: 11.5, h: 0.5, ...KICKER });
  title.addText(d.title, { x: 0.9, y: 5.8, w: 11.5, h: 1.2, color: TEXT, fontSize: 34, fontFace: 'Georgia', bold: true });

  for (const s of d.sections) {
    const slide = pres.addSlide();
    slide.background = { color: BACKGROUND };
    slide.addText(s.title.toUpperCase(), { x: 0.9, y: 0.7, w: 11.5, h: 0.5, ...KICKER });
    slide.addText(s.body, { x: 0.9, y: 1.5, w: 11.5, h: 5, color: TEXT, fontSize: 24, fontFace: 'Georgia', valign: 'top' });
  }
  return pres;
}

export async function buildPptx(d: ExportDoc): Promise<Uint8Array> {
  const pres = await makePresentation(d);
  return (await pres.write({ outputType: 'uint8array' })) as Uint8Array;
}
