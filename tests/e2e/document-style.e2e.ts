// A Word document's style sheet stays in the document, in Chromium: the
// scoper over a table of hostile sheets, and a hostile .docx opened in the
// viewer canvas of the workspace against the local service, which leaves the
// workspace's font and top bar as they were while the document keeps its own
// faces and list numbers.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { waitFor, withProbe } from './harness';
import { openWorkspace, useRig } from './workspace-root-helpers';
import * as fx from '../fake-service/viewer-fixtures.mjs';

const rig = useRig();

type Scoped = { css: string; fonts: Array<[string, string]>; keyframes: Array<[string, string]> };
const scope = (page: Page, css: string) =>
  withProbe(page, (p, a) => {
    const r = p.viewer.scopeCss.scopeDocumentCss(a, 'S');
    return { css: r.css, fonts: [...r.fonts], keyframes: [...r.keyframes] };
  }, css) as Promise<Scoped>;

const SHEETS: Array<[string, string, string]> = [
  [
    'the page root, html, body and every element',
    ':root { counter-reset: a 0 } html { color: red } body.x > p { color: blue } * { margin: 0 } HTML:hover p { color: red }',
    '.S { counter-reset: a 0; }\n.S { color: red; }\n.S.x > p { color: blue; }\n.S * { margin: 0px; }\n.S:hover p { color: red; }\n',
  ],
  [
    "docx-preview's own classes, the wrapper on the container itself",
    '.docx p { margin: 0 } .docx-wrapper { background: gray } .docx-wrapper>section.docx { padding: 1px } .docx-num-1-0:before { content: "x" counter(a, decimal) } .docx-wrapperx p { color: red }',
    ':where(.S) .docx p { margin: 0px; }\n:where(.S).docx-wrapper { background: gray; }\n:where(.S).docx-wrapper > section.docx { padding: 1px; }\n' +
      ':where(.S) .docx-num-1-0::before { content: "x" counter(a); }\n:where(.S) .docx-wrapperx p { color: red; }\n',
  ],
  [
    'nested @media and @supports',
    '@media print { @media (min-width: 1px) { p { color: red } } } @supports (display: grid) { :root { color: red } } @media screen { }',
    '@media print {\n@media (min-width: 1px) {\n.S p { color: red; }\n}\n}\n@supports (display: grid) {\n.S { color: red; }\n}\n',
  ],
  [
    'escaped brackets, braces and commas, and comments',
    '/* } .plx-topbar { */ .docx-x\\[, .plx-topbar { color: red } .docx-x\\{ , header { color: red } .docx-x\\(, body { color: red } .a\\,b , .c { color: red }',
    ':where(.S) .docx-x\\[, .S .plx-topbar { color: red; }\n:where(.S) .docx-x\\{, .S header { color: red; }\n:where(.S) .docx-x\\(, .S { color: red; }\n.S .a\\,b, .S .c { color: red; }\n',
  ],
  [
    'siblings of the container',
    ':root ~ p { color: red } html + body { color: red } .docx-wrapper ~ .plx-topbar { color: red }',
    '.S :root ~ p { color: red; }\n.S html + body { color: red; }\n:where(.S) .docx-wrapper ~ .plx-topbar { color: red; }\n',
  ],
  [
    'imports, layers, registrations, namespaces and nested rules',
    '@import url("https://x.io/a.css"); @layer base { p { color: red } } @property --x { syntax: "*"; inherits: false } ' +
      '@counter-style thumbs { system: cyclic; symbols: "x"; } @namespace svg url(http://www.w3.org/2000/svg); @page { margin: 0 } p { color: blue; & .x { color: red } }',
    '.S p { color: blue; }\n',
  ],
  [
    'faces and keyframes under the document prefix, every use following',
    '@font-face { font-family: Figtree; src: url(data:font/ttf;base64,AAAA) format("truetype"); font-weight: bold } @font-face { font-family: "Evil"; src: url(https://x.io/f.woff) } ' +
      'p { font: 12px figtree, "Figtree", serif } .q { font-family: Evil, serif } .s { font-family: serif, Arial } .docx { --docx-majorHAnsi-font: Figtree; --c: #fff } ' +
      '@keyframes spin { from { opacity: 0 } to { opacity: 1 } } p { animation: spin 1s } .z { animation-name: other }',
    '@font-face { font-family: "S-Figtree"; src: url("data:font/ttf;base64,AAAA") format("truetype"); font-weight: bold; }\n.S p { font: 12px S-Figtree, S-Figtree, serif; }\n' +
      '.S .q { font-family: S-Evil, serif; }\n.S .s { font-family: serif, Arial; }\n:where(.S) .docx { --docx-majorHAnsi-font: "S-Figtree"; --c: #fff; }\n' +
      '@keyframes S-spin {\n0% { opacity: 0; }\n100% { opacity: 1; }\n}\n.S p { animation: 1s ease 0s 1 normal none running S-spin; }\n.S .z { animation-name: other; }\n',
  ],
  [
    'addresses that would be fetched',
    'p { background-image: url(/api/mobile/vault/file?path=x); color: red } q { background-image: image-set("a.png" 1x) } ' +
      '.k { background-image: url(data:image/png;base64,AA) } .c::before { content: "url(https://x.io)" } .m { mask: url(#m) }',
    '.S p { color: red; }\n.S .k { background-image: url("data:image/png;base64,AA"); }\n.S .c::before { content: "url(https://x.io)"; }\n' +
      '.S .m { mask: url("#m"); }\n',
  ],
];

describe('the document style scoper', () => {
  it('scopes, renames or drops every rule of a hostile sheet', async () => {
    const page = await openWorkspace(rig);
    for (const [what, css, expected] of SHEETS) {
      expect((await scope(page, css)).css, what).toBe(expected);
    }
    const names = await scope(page, SHEETS[6][1]);
    expect(names.fonts).toEqual([['figtree', 'S-Figtree'], ['evil', 'S-Evil']]);
    expect(names.keyframes).toEqual([['spin', 'S-spin']]);
    await page.close();
  });
});

/** What the workspace looks like where a document's style could reach it. */
const workspaceLook = (page: Page) =>
  page.evaluate(() => {
    const bar = document.querySelector('.plx-topbar')!;
    let probe = document.getElementById('font-probe');
    if (!probe) {
      probe = document.createElement('span');
      probe.id = 'font-probe';
      probe.textContent = 'Workspace text iiii WWWW 0123';
      probe.style.cssText = 'position: fixed; left: 0; bottom: 0';
      document.body.appendChild(probe);
    }
    const r = bar.getBoundingClientRect();
    const cs = getComputedStyle(bar);
    return {
      background: cs.backgroundColor,
      color: cs.color,
      probeWidth: probe.getBoundingClientRect().width,
      onTop: !!document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('.plx-topbar'),
      faces: [...document.fonts].map((f) => f.family.replace(/"/g, '')).filter((f) => !f.startsWith('plx-doc-')),
    };
  });

describe('a hostile Word document', () => {
  it('leaves the workspace font and top bar alone while it shows its own faces and list numbers', async () => {
    rig.svc.data.vault.org_northwind['v/hostile.docx'] = { content: await fx.hostileWordDocument(), modified: '2026-03-01T10:00:00.000Z' } as never;
    const page = await openWorkspace(rig);
    const before = await workspaceLook(page);
    expect(before.faces.map((f) => f.toLowerCase())).not.toContain(fx.WORKSPACE_FONT.toLowerCase());

    await withProbe(page, (p) => p.viewer.openDocument('v/hostile.docx'));
    await waitFor(() => page.$eval('.viewer-tab.is-active .viewer-tab-dot', (d) => d.getAttribute('data-phase') === 'ready').catch(() => false), 15_000, 'the document');
    await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(r))));
    expect(await workspaceLook(page)).toEqual(before);

    const doc = await page.evaluate((family) => {
      const content = document.querySelector('aside.viewer-canvas .viewer-doc.docx-wrapper')!;
      const scope = [...content.classList].find((c) => /^plx-doc-\d+$/.test(c))!;
      const para = (text: string) => [...content.querySelectorAll('p')].find((p) => p.textContent === text)!;
      const run = [...content.querySelectorAll('span')].find((s) => s.textContent === 'A run in the document face')!;
      // The same text in the face's own font, installed on the machine, draws the same width.
      const twin = document.createElement('span');
      twin.textContent = run.textContent;
      twin.style.cssText = `font-family: "DejaVu Sans Mono"; font-size: ${getComputedStyle(run).fontSize}; white-space: pre`;
      document.body.appendChild(twin);
      const steps = ['Step one', 'Step two', 'Step three'].map((t) => getComputedStyle(para(t), '::before'));
      const hostile = para('The hostile item').getBoundingClientRect();
      const out = {
        scope,
        styled: getComputedStyle(para('Styled in the document face').querySelector('span')!).fontFamily,
        run: getComputedStyle(run).fontFamily,
        sameWidth: Math.abs(run.getBoundingClientRect().width - twin.getBoundingClientRect().width) < 0.5,
        loaded: [...document.fonts].filter((f) => f.family.replace(/"/g, '') === `${scope}-${family}`).map((f) => f.status),
        counterReset: getComputedStyle(content).counterReset,
        stepContent: steps.map((s) => s.content),
        stepIncrement: steps.map((s) => s.counterIncrement),
        hostileInside: hostile.top >= content.closest('.viewer-doc-scroll')!.getBoundingClientRect().top,
      };
      twin.remove();
      return out;
    }, fx.DOCUMENT_FONT);
    const face = `"${doc.scope}-${fx.DOCUMENT_FONT}"`;
    expect(doc.styled.startsWith(face)).toBe(true);
    expect(doc.run.startsWith(face)).toBe(true);
    expect(doc.sameWidth).toBe(true);
    expect(doc.loaded).toContain('loaded');
    const counter = /counter\((docx-num-\d+-0)\) "\./.exec(doc.stepContent[0])?.[1];
    expect(counter).toBeTruthy();
    expect(doc.stepContent).toEqual(Array(3).fill(doc.stepContent[0]));
    expect(doc.stepIncrement).toEqual(Array(3).fill(`${counter} 1`));
    expect(doc.counterReset).toContain(`${counter} 0`);
    expect(doc.hostileInside).toBe(true);
    await withProbe(page, (p) => (p.viewer.tabs.canvasWidth.value = 900));
    await page.screenshot({ path: 'tests/e2e/out/document-style.png' });
    await page.close();
  });
});
