// The page written into the print window (or downloaded as .html when the
// window is blocked): the document page on a grey ground, every record text
// escaped, since the window shares the page's origin.

import { bylineText, pageKicker, sectionHeading, type ExportDoc } from './export-text';

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** "&", "<", ">" and the double quote as character references. */
export function escapeHtml(value: string): string {
  return value.replace(/[&<>"]/g, (c) => ESCAPES[c]);
}

const SERIF = "Georgia,'Times New Roman',serif";
const SANS = 'system-ui,-apple-system,sans-serif';
const MONO = "ui-monospace,'SF Mono',monospace";

const STYLE = [
  'body{margin:0;background:#f4f5f7;padding:24px 0}',
  `.page{max-width:680px;margin:0 auto;box-sizing:border-box;background:#ffffff;color:#1b2432;border-radius:6px;box-shadow:0 24px 70px -34px rgba(0,0,0,.6);padding:56px 62px;font-family:${SANS}}`,
  `.kicker{font-family:${MONO};font-size:9.5px;letter-spacing:.14em;text-transform:uppercase;color:#8a94a6;margin:0 0 14px}`,
  `h1{font-family:${SERIF};font-size:31px;line-height:1.14;color:#0f1620;margin:0 0 8px;font-weight:600}`,
  '.byline{font-size:12px;color:#8a94a6;margin:0 0 20px;padding-bottom:18px;border-bottom:1px solid #e6e9ef}',
  `h2{font-family:${SERIF};font-size:18px;color:#141b27;margin:24px 0 8px;font-weight:600}`,
  `.body{font-family:${SANS};font-size:13.5px;line-height:1.78;color:#374151;margin:0 0 10px;white-space:pre-wrap}`,
].join('');

export function printPage(d: ExportDoc): string {
  const sections = d.sections
    .map((s, i) => `<h2>${escapeHtml(sectionHeading(i, s.title))}</h2><div class="body">${escapeHtml(s.body)}</div>`)
    .join('');
  return (
    '<!doctype html><html><head><meta charset="utf-8">' +
    `<title>${escapeHtml(d.title)}</title><style>${STYLE}</style></head>` +
    `<body><div class="page"><div class="kicker">${escapeHtml(pageKicker(d))}</div>` +
    `<h1>${escapeHtml(d.title)}</h1><div class="byline">${escapeHtml(bylineText(d))}</div>${sections}</div></body></html>`
  );
}
