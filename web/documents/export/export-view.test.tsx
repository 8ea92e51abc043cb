// @vitest-environment jsdom
// The view's previews and the export action in jsdom: downloads are seen
// through the object addresses made and the links clicked, the print window
// through a stand-in of window.open, time through a fake clock.
import { act } from 'preact/test-utils';
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DocumentRecord } from '../registry';
import { aboutThree, acmePlan, eightPages, markupTitle, noSections, withoutProject } from '../testing/export-fixtures';
import { DocumentExportView } from './export-view';
import { readExportDoc } from './export-text';
import { printPage } from './print-page';
import { EXPORT_FAILED, runExport } from './run-export';

interface Saved { name: string; type: string; text: Promise<string>; url: string }

let saved: Saved[];
let made: Map<string, Blob>;
let revoked: string[];

beforeEach(() => {
  saved = [];
  made = new Map();
  revoked = [];
  let n = 0;
  URL.createObjectURL = (blob: Blob) => {
    const url = `blob:test/${++n}`;
    made.set(url, blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    const blob = made.get(this.href)!;
    // jsdom's Blob has no text().
    const text = new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blob);
    });
    saved.push({ name: this.download, type: blob.type, text, url: this.href });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('exporting', () => {
  it('downloads markdown under the base name and revokes its address 4,000 ms later', async () => {
    vi.useFakeTimers();
    expect(await runExport(acmePlan, 'md')).toBe('Exported MD · downloaded');
    expect(saved.map((s) => [s.name, s.type])).toEqual([['Acme_Q3_Plan.md', 'text/markdown']]);
    expect(document.querySelector('a')).toBe(null);
    vi.advanceTimersByTime(3_999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual([saved[0].url]);
    vi.useRealTimers();
    expect(await saved[0].text).toMatch(/^# Acme — Q3 Plan\n/);
  });

  it('writes the print page into a new window and prints once, 300 ms later', async () => {
    vi.useFakeTimers();
    const written: string[] = [];
    const win = { document: { write: (s: string) => written.push(s), close: vi.fn() }, focus: vi.fn(), print: vi.fn(), close: vi.fn() };
    const open = vi.spyOn(window, 'open').mockReturnValue(win as unknown as Window);
    expect(await runExport(markupTitle, 'pdf')).toBe('PDF · opened print dialog');
    expect(open).toHaveBeenCalledWith('');
    expect(written).toEqual([printPage(readExportDoc(markupTitle))]);
    expect(win.document.close).toHaveBeenCalled();
    expect(win.focus).toHaveBeenCalled();
    vi.advanceTimersByTime(299);
    expect(win.print).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(5_000);
    expect(win.print).toHaveBeenCalledTimes(1);
    expect(win.close).not.toHaveBeenCalled();
    expect(saved).toEqual([]);
  });

  it('downloads the print page as .html when the window is blocked', async () => {
    vi.spyOn(window, 'open').mockReturnValue(null);
    expect(await runExport(acmePlan, 'pdf')).toBe('Pop-up blocked · downloaded .html to print');
    expect(saved.map((s) => [s.name, s.type])).toEqual([['Acme_Q3_Plan.html', 'text/html']]);
    expect(await saved[0].text).toBe(printPage(readExportDoc(acmePlan)));
  });

  it('leaves no download and no address behind when a writer cannot be loaded', async () => {
    vi.resetModules();
    vi.doMock('./lib-docx', () => {
      throw new Error('chunk refused');
    });
    try {
      const fresh = await import('./run-export');
      expect(await fresh.runExport(acmePlan, 'docx')).toBe(EXPORT_FAILED);
      expect(made.size).toBe(0);
      expect(saved).toEqual([]);
    } finally {
      vi.doUnmock('./lib-docx');
    }
  });

  it('says the failure when the print window refuses the page', async () => {
    const win = { document: { write: () => { throw new Error('gone'); }, close: vi.fn() }, focus: vi.fn(), print: vi.fn() };
    vi.spyOn(window, 'open').mockReturnValue(win as unknown as Window);
    expect(await runExport(acmePlan, 'pdf')).toBe(EXPORT_FAILED);
    expect(saved).toEqual([]);
  });
});

function mount(doc: unknown) {
  const host = document.createElement('div');
  document.body.appendChild(host);
  const toasts: string[] = [];
  const back = vi.fn();
  act(() => render(<DocumentExportView doc={doc as DocumentRecord} onBack={back} onToast={(m) => toasts.push(m)} />, host));
  const button = (label: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === label)!;
  const choose = (label: string) => act(() => button(label).click());
  const preview = () => host.querySelector('.doc-ex-preview') as HTMLElement;
  return { host, toasts, back, button, choose, preview };
}

describe('the view', () => {
  it('opens in the kind of the record, "md" for an unknown one, and switching exports nothing', () => {
    const cases: Array<[unknown, string]> = [['DOCX', 'DOCX'], ['PPTX', 'PPTX'], ['XLSX', 'XLSX'], ['PDF', 'PDF'], ['ODT', 'MD'], [undefined, 'MD']];
    for (const [kind, on] of cases) {
      const v = mount({ ...acmePlan, kind });
      expect(v.host.querySelector('.doc-ex-seg .is-on')?.textContent).toBe(on);
      v.host.remove();
    }
    const v = mount(acmePlan);
    for (const f of ['MD', 'PPTX', 'XLSX', 'PDF', 'DOCX']) v.choose(f);
    expect(saved).toEqual([]);
    expect(v.toasts).toEqual([]);
    act(() => v.button('Library').click());
    expect(v.back).toHaveBeenCalledTimes(1);
  });

  it('shows the document page with its kicker, sections and, for PDF, the page count', () => {
    const v = mount(eightPages);
    v.choose('PDF');
    expect(v.preview().querySelector('.doc-ex-footer')?.textContent).toBe('Page 1 of 8');
    v.choose('DOCX');
    expect(v.preview().querySelector('.doc-ex-footer')).toBe(null);
    expect([...v.preview().querySelectorAll('.doc-ex-heading')].map((h) => h.textContent)).toEqual(['1. Context', '2. Approach', '3. Pricing']);
    // Plain text: the body's markdown signs and blank line are kept as written.
    expect(v.preview().querySelectorAll('.doc-ex-body')[1].textContent).toBe(acmePlan.content[1].body);

    const three = mount(aboutThree);
    three.choose('PDF');
    expect(three.preview().querySelector('.doc-ex-footer')?.textContent).toBe('Page 1 of 2');

    const np = mount(withoutProject);
    expect(np.preview().querySelector('.doc-ex-kicker')?.textContent).toBe('Consulting SOW · ');
  });

  it('renders the markdown preview through the sanitiser, keeps record markup as text elsewhere', () => {
    const v = mount({ ...markupTitle, kind: 'MD', content: [{ title: 'T', body: '**bold** <img src="x" onerror="alert(1)">' }] });
    expect(v.preview().querySelector('.doc-md strong')?.textContent).toBe('bold');
    expect(v.preview().querySelector('.doc-md [onerror]')).toBe(null);
    v.choose('DOCX');
    expect(v.preview().querySelector('.doc-ex-title')?.textContent).toBe('<b>"x"&');
    expect(v.host.querySelector('.doc-ex-name')?.textContent).toBe('<b>"x"&');
  });

  it('shows the title parts alone without sections, and the slide uses the title', () => {
    const v = mount(noSections);
    expect(v.preview().querySelector('.doc-ex-slide-kicker')?.textContent).toBe('Empty brief');
    expect(v.preview().querySelector('.doc-ex-slide-body')?.textContent).toBe('Empty brief');
    expect(v.preview().querySelectorAll('.doc-ex-thumb')).toHaveLength(4);
    v.choose('DOCX');
    expect(v.preview().querySelectorAll('.doc-ex-heading')).toHaveLength(0);
    expect(v.preview().querySelector('.doc-ex-byline')?.textContent).toBe('Prepared by Halvenda Group · Mar 4 · 6 pp');
  });

  it('shows the sample grid with its tabs and previews a record of wrong types without failing', () => {
    const v = mount({ title: 12, kind: 'XLSX', content: 'x', standardName: null });
    const cells = [...v.preview().querySelectorAll('.doc-ex-cell')].map((c) => c.textContent);
    expect(cells.slice(0, 10)).toEqual(['', 'A', 'B', 'C', 'D', '1', 'Region', 'Q2', 'Q3 (fcast)', 'Δ']);
    expect(cells).toHaveLength(30);
    expect(v.preview().querySelector('.doc-ex-tab.is-on')?.textContent).toBe('Outputs');
    for (const f of ['MD', 'DOCX', 'PPTX', 'PDF']) {
      v.choose(f);
      expect(v.preview().firstElementChild, f).not.toBe(null);
    }
    expect(v.preview().querySelector('.doc-ex-footer')?.textContent).toBe('Page 1 of 0');
  });

  it('exports the chosen format when "Export" is pressed and shows the message', async () => {
    const v = mount(acmePlan);
    v.choose('MD');
    await act(async () => {
      v.button('Export').click();
      await vi.waitFor(() => expect(v.toasts).toEqual(['Exported MD · downloaded']));
    });
    expect(saved.map((s) => s.name)).toEqual(['Acme_Q3_Plan.md']);
  });
});
