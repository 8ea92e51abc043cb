// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { useMeasuredTops, WindowedRows } from './windowed-rows';

/** A stand-in for the browser's size reports: the test says when and how tall. */
class HeldResizeObserver {
  static all: HeldResizeObserver[] = [];
  watched = new Set<Element>();
  constructor(private readonly cb: ResizeObserverCallback) {
    HeldResizeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  /** Reports every watched row at the height `heightOf` gives its text. */
  report(heightOf: (text: string) => number) {
    const entries = [...this.watched].map((target) => ({ target, borderBoxSize: [{ blockSize: heightOf(target.textContent ?? ''), inlineSize: 300 }] }));
    this.cb(entries as unknown as ResizeObserverEntry[], this as unknown as ResizeObserver);
  }
}

const host = document.createElement('div');
document.body.append(host);

beforeEach(() => {
  HeldResizeObserver.all = [];
  vi.stubGlobal('ResizeObserver', HeldResizeObserver);
  vi.stubGlobal('innerHeight', 500);
});
afterEach(async () => {
  await act(() => render(null, host));
  vi.unstubAllGlobals();
});

function Lines({ count }: { count: number }) {
  const { tops, onRowSizes } = useMeasuredTops(count, 20);
  return (
    <WindowedRows
      tops={tops}
      overscan={0}
      onRowSizes={onRowSizes}
      row={(i) => (
        <p key={i} data-row={i}>
          {`line ${i}`}
        </p>
      )}
    />
  );
}

const drawn = () => [...host.querySelectorAll('p')].map((p) => Number(p.dataset.row));
const gapEnd = () => (host.querySelector('.row-window-gap:last-child') as HTMLElement | null)?.style.height;
/** A task later: a report that changes nothing has posted nothing by then. */
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
/** The correction is drawn in a task of its own, whose turn among timers is not fixed: wait for it (a guard, not a measure). */
const settles = (check: () => void) => vi.waitFor(check, { timeout: 30_000, interval: 5 });

it('takes row heights from drawing them: drawn rows are watched, and their heights place the rest', async () => {
  await act(() => render(<Lines count={100} />, host));
  // 500 px of view at the 20 px guess.
  expect(drawn()).toEqual(Array.from({ length: 25 }, (_, i) => i));
  expect(gapEnd()).toBe(`${75 * 20}px`);
  const [watch] = HeldResizeObserver.all;
  expect(watch.watched.size).toBe(25);

  // Every fifth line wraps to 100 px, the others are 40 px: their mean, 52 px, stands for the 75 rows not drawn.
  const heightOf = (text: string) => (Number(text.slice(5)) % 5 === 0 ? 100 : 40);
  await act(() => watch.report(heightOf));
  await settles(() => expect(gapEnd()).toBe(`${75 * 52}px`));

  // A row added at the end stands at the mean; the same sizes reported again change nothing.
  await act(() => render(<Lines count={101} />, host));
  expect(gapEnd()).toBe(`${76 * 52}px`);
  await act(async () => {
    watch.report(heightOf);
    await nextTask();
  });
  expect(gapEnd()).toBe(`${76 * 52}px`);

  // Rows no longer drawn are let go.
  await act(() => render(<Lines count={4} />, host));
  expect(drawn()).toEqual([0, 1, 2, 3]);
  expect([...watch.watched].map((el) => (el as HTMLElement).dataset.row)).toEqual(['0', '1', '2', '3']);
});
