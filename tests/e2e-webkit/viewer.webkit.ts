// The document viewer in the real program: a PDF (pdf.js with its worker on
// the asset scheme, under the program's content-security policy) and a
// markdown file opened from the command palette, drawn and searched; a hostile
// Word file whose style sheet WebKit's own parser reads, kept to the document;
// a long spreadsheet read in its worker, searched to its last row; then the
// PDF's own window, which the shell makes and the lane sees through X.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { needlePages, writePdf } from '../fake-service/pdf-writer.mjs';
import { DOCUMENT_FONT, hostileWordDocument, spreadsheet } from '../fake-service/viewer-fixtures.mjs';
import { OUT_DIR, useLane, type Program } from './lane';

const lane = useLane();

const PDF = writePdf({ pages: needlePages(3, { lines: 12, every: 6 }), outline: [{ title: 'Intro', page: 1 }] });
const HOSTILE_DOCX = await hostileWordDocument();
const LONG_SHEET: Array<[string, unknown[][]]> = [
  ['Long', [['id', 'name'], ...Array.from({ length: 1_500 }, (_, i) => [i, i === 1_499 ? 'needle last' : `p${i}`])]],
  ['Short', [['name'], ['needle two']]],
];
const MD = '---\ntitle: Field notes\ntags: [hay, field]\n---\n# Field notes\n\nA needle, a needle and one more needle.\n\n## Later\n\nNo match here.\n';

async function openFromPalette(app: Program, name: string): Promise<void> {
  await app.press('Control+k');
  await app.type('.cmdk-input:focus', name);
  await app.click({ text: new RegExp(`^${name.replace('.', '\\.')}`), within: '.cmdk-item' });
  await app.gone('.cmdk');
  await app.waitFor(`${name} ready`, (n: string) => {
    const tab = document.querySelector('.viewer-tab.is-active');
    return tab?.textContent?.includes(n) && tab.querySelector('.viewer-tab-dot')?.getAttribute('data-phase') === 'ready';
  }, [name], 30_000);
}

/** Shares of a PNG's pixels that are paper white and dark. */
function shades(png: string): { white: number; dark: number } {
  const share = (...ops: string[]) => Number(execFileSync('convert', [png, ...ops, '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8', timeout: 20_000 }));
  return {
    white: share('-fuzz', '1%', '-fill', 'black', '+opaque', 'white', '-fill', 'white', '-opaque', 'white'),
    dark: share('-colorspace', 'Gray', '-threshold', '25%', '-negate'),
  };
}

/** The id and size of the X window named NAME, or null while there is none. */
function xWindow(name: string): { id: string; width: number; height: number } | null {
  let info: string;
  try {
    info = execFileSync('xwininfo', ['-name', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 10_000 });
  } catch {
    return null;
  }
  const [, id, width, height] = /Window id: (0x[0-9a-f]+)[\s\S]*Width: (\d+)[\s\S]*Height: (\d+)/.exec(info)!;
  return { id, width: Number(width), height: Number(height) };
}

const tick = () => new Promise((r) => setTimeout(r, 250));

it('opens a PDF, a markdown file and a hostile Word file from the palette, and shows the PDF in a window of its own', async () => {
  const app = await lane.start({
    arrange(svc) {
      const at = new Date().toISOString();
      svc.data.vault.org_northwind['docs/needles.pdf'] = { content: PDF, modified: at };
      svc.data.vault.org_northwind['docs/field-notes.md'] = { content: Buffer.from(MD), modified: at };
      svc.data.vault.org_northwind['docs/hostile.docx'] = { content: HOSTILE_DOCX, modified: at };
      svc.data.vault.org_northwind['docs/long.xlsx'] = { content: spreadsheet(LONG_SHEET), modified: at };
    },
  });
  await app.connectWithToken();
  // pdf.js falls back to parsing on the page when its worker cannot start; this sees which way it went.
  await app.evaluate(() => {
    const seen: string[] = [];
    const Base = window.Worker;
    Object.assign(window, { __workers: seen });
    window.Worker = class extends Base {
      constructor(url: string | URL, options?: WorkerOptions) {
        super(url, options);
        seen.push(String(url));
      }
    };
  });

  await openFromPalette(app, 'needles.pdf');
  // The text layer is built in the task after the document shows, so it is waited for too.
  const drawn = (await app.waitFor('the first page drawn with its text layer', () => {
    const pages = [...document.querySelectorAll('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-pdf-page')];
    const canvas = pages[0]?.querySelector('canvas');
    if (!canvas?.width || !pages[0].classList.contains('is-drawn') || !pages[0].querySelector('.textLayer')?.textContent) return null;
    const px = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i + 3] > 200 && px[i] < 100) ink++;
    return { pages: pages.length, ink, text: pages[0].querySelector('.textLayer')!.textContent, workers: (window as unknown as { __workers: string[] }).__workers };
  }, []))!;
  expect(drawn.pages).toBe(3);
  expect(drawn.ink).toBeGreaterThan(200); // the lines' glyphs on the canvas
  expect(drawn.text).toContain('Page 1 line 1 needle in the hay');
  expect(drawn.workers).toEqual([expect.stringMatching(/^\/assets\/pdf\.worker\.min-[\w-]+\.mjs$/)]);
  await app.type('.viewer-search', 'needle');
  await app.find({ text: '1/6', within: '.viewer-toolbar' });
  expect(await app.texts('.viewer-hit-row .viewer-side-page')).toEqual(['p1', 'p1', 'p2', 'p2', 'p3', 'p3']);

  await openFromPalette(app, 'field-notes.md');
  await app.find({ role: 'heading', name: 'Field notes', within: '.viewer-md' });
  // The front matter is a small table of its keys above the text, not a rule and a heading.
  expect(await app.evaluate(() => {
    const md = document.querySelector('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-md')!;
    return {
      first: md.firstElementChild!.className,
      rows: [...md.querySelectorAll('.viewer-frontmatter tr')].map((r) => [...r.children].map((c) => c.textContent)),
      rules: md.querySelectorAll('hr').length,
      headings: [...md.querySelectorAll('h1, h2, h3')].map((h) => h.textContent),
    };
  })).toEqual({
    first: 'viewer-frontmatter',
    rows: [['title', 'Field notes'], ['tags', 'hay, field']],
    rules: 0,
    headings: ['Field notes', 'Later'],
  });
  await app.type('.viewer-search', 'needle');
  await app.find({ text: '1/3', within: '.viewer-toolbar' });
  expect(await app.evaluate(() => document.querySelectorAll('.viewer-md mark.viewer-hit').length)).toBe(3);
  await app.screenshot('markdown');

  // The hostile Word file leaves the top bar and the workspace's faces alone and keeps its own.
  const workspaceLook = () =>
    app.evaluate(() => {
      const bar = getComputedStyle(document.querySelector('.plx-topbar')!);
      return {
        background: bar.backgroundColor,
        color: bar.color,
        faces: [...document.fonts].map((f) => f.family.replace(/"/g, '')).filter((f) => !f.startsWith('plx-doc-')),
      };
    });
  const before = await workspaceLook();
  await openFromPalette(app, 'hostile.docx');
  await app.evaluate(() => document.fonts.ready.then(() => true));
  expect(await workspaceLook()).toEqual(before);
  const word = await app.evaluate((family: string) => {
    const content = document.querySelector('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-doc.docx-wrapper')!;
    const scope = [...content.classList].find((c) => /^plx-doc-\d+$/.test(c))!;
    const sheet = (content.parentElement!.querySelector('style') as HTMLStyleElement).sheet!;
    const selectors = [...sheet.cssRules].flatMap((r) => (r instanceof CSSStyleRule ? r.selectorText.split(', ') : []));
    const run = [...content.querySelectorAll('span')].find((e) => e.textContent === 'A run in the document face')!;
    const step = [...content.querySelectorAll('p')].find((e) => e.textContent === 'Step two')!;
    return {
      outside: selectors.filter((one) => !one.startsWith(`.${scope}`) && !one.startsWith(`:where(.${scope})`)),
      runFace: getComputedStyle(run).fontFamily.replace(/"/g, '').startsWith(`${scope}-${family}`),
      loaded: [...document.fonts].some((f) => f.family.replace(/"/g, '') === `${scope}-${family}` && f.status === 'loaded'),
      step: /counter\(docx-num-\d+-0/.test(getComputedStyle(step, '::before').content),
    };
  }, DOCUMENT_FONT);
  expect(word).toEqual({ outside: [], runFace: true, loaded: true, step: true });
  await app.screenshot('hostile-word');

  // The spreadsheet is read in a worker of the asset scheme: its first rows drawn, then every row, which search waits for.
  await openFromPalette(app, 'long.xlsx');
  await app.type('.viewer-search', 'needle');
  await app.find({ text: '1/2', within: '.viewer-toolbar' });
  // The first hit is in the last row: scrolled to, it is drawn with its mark.
  expect(await app.waitFor('the last row drawn with the active hit', () =>
    document.querySelector('.viewer-roots > .viewer-canvas:not([hidden]) mark.viewer-hit.is-active')?.closest('tr')?.textContent ?? null, [], 15_000)).toBe('15011499needle last');
  expect(await app.evaluate(() => ({
    rows: [...document.querySelectorAll('.viewer-roots > .viewer-canvas:not([hidden]) table.viewer-grid')].map((t) => t.getAttribute('aria-rowcount')),
    workers: (window as unknown as { __workers: string[] }).__workers.slice(1),
  }))).toEqual({ rows: ['1501', '2'], workers: [expect.stringMatching(/\/assets\/sheet-worker-[\w-]+\.js$/)] });
  await app.screenshot('spreadsheet');

  // The document window: its own page, started with "?viewer=", loads and draws the PDF.
  await app.click({ text: 'needles.pdf', within: '.viewer-tab' });
  await app.click('button[title="Open in new window"]');
  const loads = () => app.service.log.filter('GET', '/api/mobile/vault/file').filter((e: { query: string }) => e.query === '?path=docs%2Fneedles.pdf').length;
  let deadline = performance.now() + 30_000;
  let win = xWindow('needles.pdf');
  while (!(win && loads() === 2) && performance.now() < deadline) {
    await tick();
    win = xWindow('needles.pdf');
  }
  expect(win).toMatchObject({ width: 900, height: 1000 });
  expect(loads()).toBe(2);
  // Once loaded, it paints the dark workspace with a white page of paper in it.
  const shot = join(OUT_DIR, 'viewer-document-window.png');
  let look = { white: 0, dark: 0 };
  deadline = performance.now() + 30_000;
  while (!(look.dark > 0.3 && look.white > 0.08) && performance.now() < deadline) {
    await tick();
    execFileSync('import', ['-window', win!.id, shot], { timeout: 20_000 });
    look = shades(shot);
  }
  expect(look.dark).toBeGreaterThan(0.3);
  expect(look.white).toBeGreaterThan(0.08);

  // The window manager's close of the document window: its page answers the
  // close at once, the window goes, and the program stays with its main window.
  app.closeAsWindowManager(win!.id);
  deadline = performance.now() + 20_000;
  while (xWindow('needles.pdf') && performance.now() < deadline) await tick();
  expect(xWindow('needles.pdf')).toBeNull();
  expect(app.pid).toBeDefined();
  expect(app.output).not.toContain('did not answer the close');
  expect(await app.evaluate(() => !!document.querySelector('.plx-shell'))).toBe(true);
});
