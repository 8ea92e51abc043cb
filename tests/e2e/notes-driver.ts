// Drives the notes probe's editor in a page: mounting, reading what it
// emitted, the focused field and its caret, selections and synthetic pastes.
import type { Locator, Page } from 'playwright-core';
import { withProbe } from './harness';

export interface FocusedField {
  /** The field's own "bn-" class. */
  kind: string;
  text: string;
  /** Rendered characters before the caret. */
  offset: number;
  /** Index of its row. */
  index: number;
}

/**
 * The focused editor field, read in the page (it is sent as source text, so
 * it uses nothing from outside itself): its class, text, caret and row.
 */
export function readFocusedField(): FocusedField | null {
  const el = document.activeElement as HTMLElement | null;
  if (!el?.classList.contains('bn-editable')) return null;
  const rows = [...document.querySelectorAll('#notes-probe .bn-row')];
  const sel = getSelection()!;
  let offset = 0;
  if (sel.rangeCount && el.contains(sel.getRangeAt(0).startContainer)) {
    const r = document.createRange();
    r.selectNodeContents(el);
    r.setEnd(sel.getRangeAt(0).startContainer, sel.getRangeAt(0).startOffset);
    offset = r.toString().length;
  }
  return { kind: [...el.classList].find((c) => c !== 'bn-editable') ?? '', text: el.textContent ?? '', offset, index: rows.indexOf(el.closest('.bn-row')!) };
}

export interface EditorDriver {
  mount(markdown: string): Promise<void>;
  changes(): Promise<string[]>;
  last(): Promise<string | undefined>;
  field(index: number): Locator;
  row(index: number): Locator;
  focused(): Promise<FocusedField | null>;
  rowKinds(): Promise<string[]>;
  blockIds(): Promise<string[]>;
  select(fieldIndex: number, text: string): Promise<void>;
  selectAcross(fromField: number, fromText: string, toField: number, toText: string): Promise<void>;
  paste(data: Record<string, string>): Promise<void>;
  /** Marks the focused element; `same` tells whether it already carried the mark. */
  markFocused(): Promise<{ bid: string; offset: number; same: boolean }>;
  /** Waits for a drawn frame. */
  settle(): Promise<void>;
}

export function editorDriver(page: Page): EditorDriver {
  const fields = () => page.locator('#notes-probe .bn-editable');
  const select = (from: [number, string], to: [number, string]) =>
    page.evaluate(([[fi, ft], [ti, tt]]) => {
      const fieldsNow = [...document.querySelectorAll<HTMLElement>('#notes-probe .bn-editable')];
      const find = (el: HTMLElement, text: string, end: boolean): [Node, number] => {
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          const at = n.textContent!.indexOf(text);
          if (at >= 0) return [n, end ? at + text.length : at];
        }
        throw new Error(`no "${text}" in the field`);
      };
      const [a, ao] = find(fieldsNow[fi as number], ft as string, false);
      const [b, bo] = find(fieldsNow[ti as number], tt as string, true);
      fieldsNow[fi as number].focus();
      const range = document.createRange();
      range.setStart(a, ao);
      range.setEnd(b, bo);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(range);
    }, [from, to] as const);

  const driver: EditorDriver = {
    async mount(markdown) {
      await withProbe(page, (p, md) => p.notes.mountEditor(md), markdown);
      // A long note draws its rows over a few frames.
      await page.waitForFunction(() => !document.querySelector('#notes-probe .bn-blocks[aria-busy]'));
      await driver.settle();
    },
    changes: () => withProbe(page, (p) => p.notes.changes()),
    async last() {
      return (await driver.changes()).at(-1);
    },
    field: (index) => fields().nth(index),
    row: (index) => page.locator('#notes-probe .bn-row').nth(index),
    focused: () => page.evaluate(readFocusedField),
    rowKinds: () =>
      page.evaluate(() =>
        [...document.querySelectorAll('#notes-probe .bn-row')].map((row) => {
          const f = row.querySelector('.bn-editable');
          return f ? [...f.classList].find((c) => c !== 'bn-editable') ?? '' : 'no field';
        }),
      ),
    blockIds: () => page.evaluate(() => [...document.querySelectorAll('#notes-probe .bn-row')].map((r) => r.getAttribute('data-bid') ?? '')),
    select: (fieldIndex, text) => select([fieldIndex, text], [fieldIndex, text]),
    selectAcross: (fi, ft, ti, tt) => select([fi, ft], [ti, tt]),
    paste: (data) =>
      page.evaluate((d) => {
        const dt = new DataTransfer();
        for (const [type, value] of Object.entries(d)) dt.setData(type, value);
        document.activeElement!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      }, data),
    markFocused: () =>
      page.evaluate(() => {
        const el = document.activeElement as HTMLElement & { __mark?: boolean };
        const same = el.__mark === true;
        el.__mark = true;
        const sel = getSelection()!;
        const r = document.createRange();
        r.selectNodeContents(el);
        r.setEnd(sel.getRangeAt(0).startContainer, sel.getRangeAt(0).startOffset);
        return { bid: el.closest('.bn-row')!.getAttribute('data-bid') ?? '', offset: r.toString().length, same };
      }),
    settle: () => page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)))),
  };
  return driver;
}
