// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { PaneSplitter, clampWidth, storeWidth, storedWidth, useStoredWidth, type WidthSpec } from './pane-splitter';

const spec: WidthSpec = { key: 'lyrvan.d.test', fallback: 250, min: 170, max: 420 };
// jsdom has no pointer-event handler properties, so Preact would listen for
// "PointerDown" in place of "pointerdown"; browsers have them.
for (const name of ['onpointerdown', 'onpointermove', 'onpointerup']) {
  if (!(name in HTMLElement.prototype)) Object.defineProperty(HTMLElement.prototype, name, { value: null, writable: true });
}

const host = document.createElement('div');
document.body.append(host);

beforeEach(() => localStorage.clear());
afterEach(() => act(() => render(null, host)));

describe('stored widths', () => {
  it.each([
    [null, 250],
    ['300', 300],
    ['1000', 250],
    ['169', 250],
    ['170', 170],
    ['420', 420],
    ['0', 250],
    ['', 250],
    ['wide', 250],
    ['301.6', 302],
  ])('a stored %j reads %i', (stored, width) => {
    if (stored !== null) localStorage.setItem(spec.key, stored);
    expect(storedWidth(spec)).toBe(width);
  });

  it('rounds and clamps a new width and writes it back', () => {
    expect([clampWidth(spec, 99), clampWidth(spec, 300.4), clampWidth(spec, 9999), clampWidth(spec, Number.NaN)]).toEqual([170, 300, 420, 250]);
    expect(storeWidth(spec, 512.7)).toBe(420);
    expect(localStorage.getItem(spec.key)).toBe('420');
  });

  it('keeps a width in memory when storage refuses it', () => {
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      expect(storeWidth(spec, 300)).toBe(300);
    } finally {
      set.mockRestore();
    }
  });
});

describe('PaneSplitter', () => {
  function Pane({ grows }: { grows: 'left' | 'right' }) {
    const [width, setWidth] = useStoredWidth(spec);
    return (
      <div>
        <output>{width}</output>
        <PaneSplitter width={width} grows={grows} onResize={setWidth} min={spec.min} max={spec.max} />
      </div>
    );
  }
  const pointer = (type: string, clientX: number, target: EventTarget = window) =>
    act(() => {
      target.dispatchEvent(new MouseEvent(type, { clientX, button: 0, bubbles: true }));
    });
  const shown = () => Number(host.querySelector('output')!.textContent);
  const divider = () => host.querySelector('.w3-split') as HTMLElement;

  it('follows the whole movement since the press, within the range, and stores each width', () => {
    act(() => render(<Pane grows="right" />, host));
    pointer('pointerdown', 500, divider());
    expect(divider().classList.contains('is-drag')).toBe(true);
    pointer('pointermove', 530);
    pointer('pointermove', 560);
    expect(shown()).toBe(310);
    pointer('pointermove', 5000);
    expect(shown()).toBe(420);
    expect(localStorage.getItem(spec.key)).toBe('420');
    pointer('pointerup', 5000);
    expect(divider().classList.contains('is-drag')).toBe(false);
    pointer('pointermove', 100);
    expect(shown()).toBe(420);
  });

  it('grows a pane right of it when the pointer moves left', () => {
    act(() => render(<Pane grows="left" />, host));
    pointer('pointerdown', 800, divider());
    pointer('pointermove', 760);
    expect(shown()).toBe(290);
    pointer('pointerup', 760);
  });
});
