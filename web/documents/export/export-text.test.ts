import { describe, expect, it } from 'vitest';
import { aboutThree, acmePlan, eightPages, markupTitle, noSections, withoutProject } from '../testing/export-fixtures';
import { exportBaseName, initialFormat, markdownText, pageCount, pageKicker, readExportDoc, wordKicker } from './export-text';
import { printPage } from './print-page';

describe('export names and texts', () => {
  it('names files by the title', () => {
    const cases: Array<[unknown, string]> = [
      ['Acme — Q3 Plan', 'Acme_Q3_Plan'],
      ['', 'document'],
      [undefined, 'document'],
      ['a'.repeat(80), 'a'.repeat(60)],
      ['///', '_'],
      ['v1.2-final_draft', 'v1.2-final_draft'],
      ['Über  Plan', '_ber_Plan'],
    ];
    for (const [title, name] of cases) expect(exportBaseName(title), String(title)).toBe(name);
  });

  it('opens in the kind in lower case, markdown for an unknown kind', () => {
    expect(['DOCX', 'PPTX', 'XLSX', 'PDF', 'MD', 'ODT', 42, undefined].map(initialFormat)).toEqual(['docx', 'pptx', 'xlsx', 'pdf', 'md', 'md', 'md', 'md']);
  });

  it('writes the markdown of a record without project byte for byte', () => {
    expect(markdownText(readExportDoc(withoutProject))).toBe(
      '# Northwind rollout\n\n' +
        '> Standard: Consulting SOW   ·   Project: —\n\n' +
        '## 1. Context\nAcme plans its third quarter around two launches.\n\n' +
        '## 2. Approach\nWe work in **bold** steps, each reviewed weekly.\n\nA second paragraph names the owners.\n\n' +
        '## 3. Pricing\nFixed fee of $48,000 <billed> monthly & "net 30".\n',
    );
    expect(markdownText(readExportDoc(noSections))).toBe('# Empty brief\n\n> Standard: Consulting SOW   ·   Project: prj_atlas\n');
  });

  it('counts pages by the size, else by the sections', () => {
    expect(pageCount(readExportDoc(eightPages))).toBe(8);
    expect(pageCount(readExportDoc(aboutThree))).toBe(2);
    expect(pageCount(readExportDoc({ ...acmePlan, size: '12 slides' }))).toBe(12);
  });

  it('gives the kickers with and without project', () => {
    expect(pageKicker(readExportDoc(acmePlan))).toBe('Consulting SOW · prj_atlas');
    expect(pageKicker(readExportDoc(withoutProject))).toBe('Consulting SOW · ');
    expect(wordKicker(readExportDoc(acmePlan))).toBe('CONSULTING SOW · PRJ_ATLAS');
    expect(wordKicker(readExportDoc(withoutProject))).toBe('CONSULTING SOW');
    expect(wordKicker(readExportDoc({ ...acmePlan, standardName: '' }))).toBe('PRJ_ATLAS');
  });

  it('reads a record with missing or mistyped fields as empty parts', () => {
    const d = readExportDoc({ title: 7, project: null, content: { 0: { title: 'x' } } });
    expect(d).toEqual({ title: '', kind: '', standardName: '', project: '', date: '', size: '', sections: [] });
    expect(readExportDoc(null).sections).toEqual([]);
    expect(readExportDoc({ content: [null, { title: 3, body: 'b' }, 'x'] }).sections).toEqual([
      { title: '', body: '' },
      { title: '', body: 'b' },
      { title: '', body: '' },
    ]);
  });
});

describe('the print page', () => {
  it('escapes every record text, the title included, and has no footer', () => {
    const html = printPage(readExportDoc({ ...markupTitle, standardName: 'S&P <x>', project: '"p"', date: '<d>', size: '&s', content: [{ title: '<i>t</i>', body: '**b** <script>alert(1)</script>' }] }));
    expect(html.startsWith('<!doctype html>')).toBe(true);
    expect(html).toContain('<meta charset="utf-8">');
    expect(html).toContain('<title>&lt;b&gt;&quot;x&quot;&amp;</title>');
    expect(html).toContain('<h1>&lt;b&gt;&quot;x&quot;&amp;</h1>');
    expect(html).toContain('S&amp;P &lt;x&gt; · &quot;p&quot;');
    expect(html).toContain('Prepared by Halvenda Group · &lt;d&gt; · &amp;s');
    expect(html).toContain('<h2>1. &lt;i&gt;t&lt;/i&gt;</h2>');
    expect(html).toContain('**b** &lt;script&gt;');
    expect(html).not.toContain('<script');
    expect(html).not.toContain('Page 1 of');
  });
});
