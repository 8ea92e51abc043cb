// The document export's writers in WebKitGTK (MiniBrowser, on a probe page):
// the Word, PowerPoint and Excel files the engine that ships makes, read back
// in Node.
import JSZip from 'jszip';
import * as XLSX from '@e965/xlsx';
import { expect, it } from 'vitest';
import { buildPage, servePage } from '../e2e/harness';
import { useLane } from './lane';

const lane = useLane();

it('builds the three office files in WebKit', async () => {
  const site = await servePage(await buildPage());
  lane.defer(() => site.close());
  const page = await lane.openPage(site.url);
  await page.find({ role: 'button', name: 'Sign in with Lyrvan' });
  const files = await page.probe((p, name: string) => p.documents.officeFiles(name), 'acmePlan');
  const bytes = (b64: string) => Buffer.from(b64, 'base64');

  const docx = await JSZip.loadAsync(bytes(files.docx));
  const xml = await docx.file('word/document.xml')!.async('string');
  expect(xml).toContain('CONSULTING SOW · PRJ_ATLAS');
  expect(xml).toContain('<w:pgSz w:w="11906" w:h="16838"');
  expect(xml.match(/<w:pStyle w:val="Heading2"\/>/g)).toHaveLength(3);

  const pptx = await JSZip.loadAsync(bytes(files.pptx));
  expect(Object.keys(pptx.files).filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n))).toHaveLength(4);
  expect(await pptx.file('ppt/presentation.xml')!.async('string')).toContain('<p:sldSz cx="12188952" cy="6858000"/>');
  expect(await pptx.file('ppt/slides/slide3.xml')!.async('string')).toContain('<a:t>APPROACH</a:t>');

  const book = XLSX.read(bytes(files.xlsx), { type: 'buffer' });
  expect(book.SheetNames).toEqual(['Outputs']);
  expect(book.Sheets.Outputs.C5).toMatchObject({ t: 's', v: '1,079' });
});
