// The Word, PowerPoint and Excel files of the document export, converted to
// PDF by LibreOffice through the program's own convert_to_pdf (the tool
// beside its native test) and read back with pdftotext and pdfinfo.
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildDocx } from '../../web/documents/export/docx-writer';
import { readExportDoc } from '../../web/documents/export/export-text';
import { buildPptx } from '../../web/documents/export/pptx-writer';
import { buildXlsx } from '../../web/documents/export/xlsx-writer';
import { acmePlan } from '../../web/documents/testing/export-fixtures';

const TOOL = process.env.LYRVAN_CONVERT_TOOL ?? resolve('build/tests/native/commands/convert_pdf_tool');
const scratch = mkdtempSync(join(tmpdir(), 'lyrvan-office-pdf-test-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

// The LibreOffice part each format needs; scripts/install-deps.sh installs them.
const PARTS: Record<string, string> = {
  docx: 'libreoffice-writer-nogui',
  pptx: 'libreoffice-impress-nogui',
  xlsx: 'libreoffice-calc-nogui',
};

function installed(pkg: string): boolean {
  const r = spawnSync('dpkg-query', ['-W', '-f=${Status}', pkg], { encoding: 'utf8' });
  return r.status === 0 && r.stdout.includes('install ok installed');
}

/**
 * Converts BYTES, saved as NAME, and answers the PDF's path; fails with the
 * converter's answer. Each conversion starts LibreOffice on a fresh profile,
 * which takes a while, so the tests start theirs at once and wait together.
 */
async function convert(name: string, bytes: Uint8Array | string): Promise<string> {
  if (!existsSync(TOOL)) throw new Error(`${TOOL} is missing: build it first (make build, or cmake --build build --target convert_pdf_tool)`);
  const source = join(scratch, name);
  writeFileSync(source, bytes);
  const { stdout, code } = await new Promise<{ stdout: string; code: number | null }>((done) => {
    execFile(TOOL, [source, join(scratch, `data-${name}`)], { encoding: 'utf8', timeout: 400_000, maxBuffer: 1 << 24 }, (err, out, errText) =>
      done({ stdout: `${out}\n${err && !out ? errText : ''}`, code: err ? (typeof err.code === 'number' ? err.code : null) : 0 }),
    );
  });
  const last = stdout.trim().split('\n').pop() ?? '';
  let answer: { ok?: string; error?: string };
  try {
    answer = JSON.parse(last);
  } catch {
    throw new Error(`convert_pdf_tool answered no result (exit ${code}): ${stdout}`);
  }
  if (answer.ok === undefined) {
    const ext = name.slice(name.lastIndexOf('.') + 1);
    const part = PARTS[ext];
    const hint = part && !installed(part) ? ` (${part} is not installed: scripts/install-deps.sh installs it)` : '';
    throw new Error(`convert_to_pdf refused ${name}: ${answer.error}${hint}`);
  }
  return answer.ok;
}

// Letter spacing reaches the text as runs of blanks; one blank stands for each run.
const pdftotext = (pdf: string) => execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).replace(/[ \t]+/g, ' ');
const pages = (pdf: string) => Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))![1]);

function inOrder(text: string, parts: string[]): void {
  let from = 0;
  for (const p of parts) {
    const at = text.indexOf(p, from);
    expect(at, `"${p}" after position ${from}`).toBeGreaterThanOrEqual(0);
    from = at + p.length;
  }
}

const doc = readExportDoc(acmePlan);
const settled = <T>(p: Promise<T>) => {
  p.catch(() => {}); // awaited by its test
  return p;
};
let pdfs: Record<'docx' | 'pptx' | 'xlsx' | 'broken', Promise<string>>;

beforeAll(async () => {
  pdfs = {
    docx: settled(buildDocx(doc).then((b) => convert('Acme_Q3_Plan.docx', b))),
    pptx: settled(buildPptx(doc).then((b) => convert('Acme_Q3_Plan.pptx', b))),
    xlsx: settled(buildXlsx().then((b) => convert('Acme_Q3_Plan.xlsx', b))),
    broken: settled(convert('broken.docx', 'PK\u0003\u0004 not a zip at all')),
  };
});

describe('office files through convert_to_pdf', () => {
  it('prints the Word file with kicker, title, byline and headings in order', async () => {
    const text = pdftotext(await pdfs.docx);
    inOrder(text, ['CONSULTING SOW · PRJ_ATLAS', 'Acme — Q3 Plan', 'Prepared by Halvenda Group · Mar 4 · 6 pp', '1. Context', '2. Approach', '**bold**', '3. Pricing']);
    // The body's blank line keeps its two paragraphs on lines of their own.
    expect(text).toMatch(/weekly\.\s*\n\s*\n\s*A second paragraph/);
  });

  it('prints the PowerPoint file as a page per slide with the upper-cased titles', async () => {
    const pdf = await pdfs.pptx;
    expect(pages(pdf)).toBe(doc.sections.length + 1);
    inOrder(pdftotext(pdf), ['CONSULTING SOW', 'Acme — Q3 Plan', 'CONTEXT', 'APPROACH', 'PRICING']);
  });

  it('prints the Excel file with the sample table as text', async () => {
    const text = pdftotext(await pdfs.xlsx);
    for (const s of ['Region', 'Q3 (fcast)', '1,079', '+39%']) expect(text).toContain(s);
  });

  it('fails a file the converter cannot open', async () => {
    await expect(pdfs.broken).rejects.toThrow(/convert_to_pdf refused broken\.docx/);
  });
});
