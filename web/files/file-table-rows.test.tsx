// @vitest-environment jsdom
import { createRef, render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, it } from 'vitest';
import { FileTable } from './file-table';
import { DEFAULT_SORT, type FileRow } from './files-model';

const same = (a: readonly Element[], b: readonly Element[]) => a.length === b.length && a.every((el, i) => el === b[i]);
const file = (path: string, size = 10): FileRow => ({ path, name: path.slice(path.lastIndexOf('/') + 1), is_dir: false, size });

function mount() {
  const host = document.createElement('div');
  document.body.append(host);
  const list = createRef<HTMLDivElement>();
  const draw = (rows: readonly FileRow[], selected: ReadonlySet<string> = new Set()) =>
    act(() =>
      render(
        <div ref={list}>
          <FileTable rows={rows} selected={selected} sort={DEFAULT_SORT} fullPath containerRef={list} onSort={() => {}} onRowClick={() => {}} onRowOpen={() => {}} onRowMenu={() => {}} />
        </div>,
        host,
      ),
    );
  const trs = () => [...host.querySelectorAll('tbody tr.fl3-row')];
  const shown = () => [...host.querySelectorAll('tr[data-fpath]')].map((tr) => [tr.getAttribute('data-fpath'), tr.querySelector('.fl3-nametext')!.textContent, tr.querySelector('.fl3-size')!.textContent]);
  return { host, draw, trs, shown };
}

it('writes each new list into the rows already drawn, place by place, and leaves unchanged places alone', () => {
  const { draw, trs, shown } = mount();
  draw([file('a/one.md', 10), file('a/two.md', 20), file('a/three.md', 30)]);
  const before = trs();
  const untouched = before[1].querySelector('.fl3-nametext')!.firstChild;
  // A search narrowed: the first row went, the others moved up, a new one came last.
  draw([file('a/two.md', 20), file('b/four.txt', 2048), file('a/three.md', 30)]);
  expect(shown()).toEqual([
    ['a/two.md', 'a/two.md', '20 B'],
    ['b/four.txt', 'b/four.txt', '2.0 KB'],
    ['a/three.md', 'a/three.md', '30 B'],
  ]);
  expect(same(trs(), before)).toBe(true);
  // The third place kept its row, so its text node is the one drawn first.
  expect(trs()[2].querySelector('.fl3-nametext')!.firstChild).toBe(before[2].querySelector('.fl3-nametext')!.firstChild);
  expect(untouched).toBe(trs()[1].querySelector('.fl3-nametext')!.firstChild);
});

it('hides its last rows, naming no path, while there is nothing to show, and writes the next list into them', () => {
  const { host, draw, trs, shown } = mount();
  draw([]);
  expect(host.querySelector('table')).toBeNull();
  draw([file('a/one.md'), file('a/two.md')], new Set(['a/two.md']));
  const rows = trs();
  draw([]);
  const box = host.querySelector('.fl3-tablebox')!;
  expect([box.classList.contains('is-idle'), box.getAttribute('aria-hidden'), shown(), host.querySelectorAll('.is-sel').length]).toEqual([true, 'true', [], 0]);
  expect([...host.querySelectorAll('.fl3-sortbtn')].map((b) => b.getAttribute('tabindex'))).toEqual(['-1', '-1', '-1', '-1']);
  draw([file('c/three.pdf', 5), file('c/four.csv', 6), file('c/five.txt', 7)]);
  expect([box.classList.contains('is-idle'), box.getAttribute('aria-hidden')]).toEqual([false, null]);
  expect(shown()).toEqual([
    ['c/three.pdf', 'c/three.pdf', '5 B'],
    ['c/four.csv', 'c/four.csv', '6 B'],
    ['c/five.txt', 'c/five.txt', '7 B'],
  ]);
  expect(same(trs().slice(0, 2), rows)).toBe(true);
  expect([...host.querySelectorAll('.fl3-type')].map((td) => td.textContent)).toEqual(['PDF', 'CSV', 'TXT']);
});

it('follows the list scrolled while the table had nothing to show, and draws the next long list at that place', () => {
  const { host, draw } = mount();
  draw([]);
  const list = host.firstElementChild as HTMLElement;
  Object.defineProperty(list, 'clientHeight', { configurable: true, value: 700 });
  let top = 0;
  Object.defineProperty(list, 'scrollTop', { configurable: true, get: () => top });
  const scrolled = () => act(() => void list.dispatchEvent(new Event('scroll')));
  scrolled();
  const many = (dir: string) => Array.from({ length: 300 }, (_, i) => file(`${dir}/f${String(i).padStart(3, '0')}.md`));
  const drawnPaths = () => [...host.querySelectorAll('tr[data-fpath]')].map((tr) => tr.getAttribute('data-fpath'));
  draw(many('a'));
  expect(drawnPaths()).toEqual(many('a').slice(0, 24).map((r) => r.path));
  draw([]);
  top = 200 * 34;
  scrolled();
  draw(many('b'));
  // jsdom lays out nothing, so the head measures 0: rows 197 to 223 are in view or spare.
  expect(drawnPaths()).toEqual(many('b').slice(197, 224).map((r) => r.path));
});
