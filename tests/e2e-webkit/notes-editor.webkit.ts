// The note editor in WebKitGTK, through the notes probe of the test page in
// MiniBrowser: editable fields and selections are where engines differ most,
// so the main paths run here with real key and pointer input from the driver
// and the same exact file texts the Chromium tests check, with the caret
// after each step.
import { expect, it } from 'vitest';
import { buildPage, servePage } from '../e2e/harness';
import { readFocusedField, type FocusedField } from '../e2e/notes-driver';
import { ELEMENT_KEY, type ElementRef } from './webdriver';
import { useLane, type BrowserPage } from './lane';

const lane = useLane();


function editor(page: BrowserPage) {
  const ed = {
    async mount(markdown: string) {
      await page.probe((p, md: string) => p.notes.mountEditor(md), markdown);
      await page.waitFor('the rows', () => !!document.querySelector('#notes-probe .bn-row') && !document.querySelector('#notes-probe .bn-blocks[aria-busy]'), []);
    },
    changes: () => page.probe((p) => p.notes.changes() as string[]),
    async last() {
      return (await ed.changes()).at(-1);
    },
    /** Waits until the last emitted text is TEXT (the page answers input a frame later at most). */
    async emitted(text: string) {
      const end = performance.now() + 5_000;
      while ((await ed.last()) !== text && performance.now() < end) await new Promise((r) => setTimeout(r, 25));
      expect(await ed.last()).toBe(text);
    },
    /** Waits until the focused field and its caret show what EXPECTED names (the caret is placed after the redraw). */
    async caret(expected: Partial<FocusedField>) {
      const matches = (f: FocusedField | null) => !!f && Object.entries(expected).every(([k, v]) => f[k as keyof FocusedField] === v);
      const end = performance.now() + 5_000;
      let now = await ed.focused();
      while (!matches(now) && performance.now() < end) {
        await new Promise((r) => setTimeout(r, 25));
        now = await ed.focused();
      }
      expect(now).toMatchObject(expected);
    },
    async field(index: number): Promise<ElementRef> {
      const all = await page.findAll('#notes-probe .bn-editable');
      return all[index];
    },
    async row(index: number): Promise<ElementRef> {
      const all = await page.findAll('#notes-probe .bn-row');
      return all[index];
    },
    /** Real key presses at the caret, one character after the other. */
    keys: (text: string) => page.session.keys([...text].flatMap((ch) => [{ type: 'keyDown' as const, value: ch }, { type: 'keyUp' as const, value: ch }])),
    focused: () => page.evaluate(readFocusedField),
    /** Selects TEXT in field I as a user would, by a range inside it. */
    select: (i: number, text: string) =>
      page.evaluate((fi: number, t: string) => {
        const el = document.querySelectorAll<HTMLElement>('#notes-probe .bn-editable')[fi];
        const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          const at = n.textContent!.indexOf(t);
          if (at < 0) continue;
          el.focus();
          const range = document.createRange();
          range.setStart(n, at);
          range.setEnd(n, at + t.length);
          getSelection()!.removeAllRanges();
          getSelection()!.addRange(range);
          return;
        }
        throw new Error(`no "${t}" in the field`);
      }, i, text),
    paste: (data: Record<string, string>) =>
      page.evaluate((d: Record<string, string>) => {
        const dt = new DataTransfer();
        for (const [type, value] of Object.entries(d)) dt.setData(type, value);
        document.activeElement!.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      }, data),
    /** Real pointer input: press on FROM, move in a few steps to the middle of TO, release. */
    async drag(from: ElementRef, to: ElementRef) {
      const move = (el: ElementRef, duration = 0) => ({ type: 'pointerMove', origin: { [ELEMENT_KEY]: el[ELEMENT_KEY] }, x: 0, y: 0, duration });
      await page.session.command('POST', '/actions', {
        actions: [{
          type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
          actions: [move(from), { type: 'pointerDown', button: 0 }, move(to, 120), move(to, 40), { type: 'pointerUp', button: 0 }],
        }],
      });
      await page.session.command('DELETE', '/actions');
    },
    async hover(el: ElementRef) {
      await page.session.command('POST', '/actions', {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', origin: { [ELEMENT_KEY]: el[ELEMENT_KEY] }, x: 0, y: 0 }] }],
      });
    },
  };
  return ed;
}

it('edits a note with keys, shortcuts, the slash menu, paste, the toolbar, a table cell and a row drag in WebKit', async () => {
  const site = await servePage(await buildPage());
  lane.defer(() => site.close());
  const page = await lane.openPage(site.url);
  await page.find({ role: 'button', name: 'Sign in with Lyrvan' });
  const ed = editor(page);

  // Typing and a markdown shortcut: "# " makes a heading that keeps the caret.
  await ed.mount('');
  await page.click(await ed.field(0));
  await ed.keys('# Hello');
  await ed.emitted('# Hello\n');
  await ed.caret({ kind: 'bn-h1', text: 'Hello', offset: 5, index: 0 });

  // Enter splits at the caret; Backspace at the start joins back, caret at the seam.
  await page.press('ArrowLeft', 'ArrowLeft');
  await page.press('Enter');
  await ed.emitted('# Hel\n\nlo\n');
  await ed.caret({ kind: 'bn-p', text: 'lo', offset: 0, index: 1 });
  await page.press('Backspace');
  await ed.emitted('# Hello\n');
  await ed.caret({ kind: 'bn-h1', text: 'Hello', offset: 3, index: 0 });

  // The join keeps inline markup, and a character typed after it lands at the seam.
  await ed.mount('foo **bar**\n\nbaz');
  await page.click(await ed.field(1));
  await page.press('Home', 'Backspace');
  await ed.emitted('foo **bar**baz\n');
  await ed.keys('X');
  await ed.emitted('foo **bar**Xbaz\n');
  await ed.caret({ index: 0, offset: 8 });

  // The slash menu: a filter, then a pick with Enter.
  await ed.mount('');
  await page.click(await ed.field(0));
  await ed.keys('/tab');
  await page.waitFor('the menu filtered to Table', () => [...document.querySelectorAll('.bn-slash .bn-slash-label')].map((e) => e.textContent).join() === 'Table', []);
  await page.press('Enter');
  await ed.emitted('|  |  |\n| --- | --- |\n|  |  |\n');
  await page.gone('.bn-slash');

  // Paste: two markdown paragraphs, caret at the end of the second.
  await ed.mount('');
  await page.click(await ed.field(0));
  await ed.paste({ 'text/plain': 'p1\n\np2' });
  await ed.emitted('p1\n\np2\n');
  await ed.caret({ kind: 'bn-p', text: 'p2', offset: 2, index: 1 });
  await ed.keys('!');
  await ed.emitted('p1\n\np2!\n');

  // The selection toolbar over a word: "Highlight" acts on the press and hides it.
  await ed.mount('some x text');
  await ed.select(0, 'x');
  await page.find('.bn-bar');
  await page.click('.bn-bar [title="Highlight"]');
  await ed.emitted('some ==x== text\n');
  await page.gone('.bn-bar');

  // A table cell (plain text only) takes typed text in a padded row.
  await ed.mount('| x | y |\n| --- | --- |\n| a |');
  const cells = await page.findAll('#notes-probe .bn-cell');
  expect(cells).toHaveLength(4);
  await page.click(cells[3]);
  await ed.keys('q');
  await ed.emitted('| x | y |\n| --- | --- |\n| a | q |\n');

  // A row dragged by its handle from first onto third.
  await ed.mount('one\n\ntwo\n\nthree\n');
  await ed.hover(await ed.row(0));
  const grip = await page.find('#notes-probe .bn-row .bn-handle');
  await ed.drag(grip, await ed.field(2));
  await ed.emitted('two\n\nthree\n\none\n');
  expect(await page.findAll('.bn-menu')).toHaveLength(0);
});
