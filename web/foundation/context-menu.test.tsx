// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { ContextMenu, menuPosition, type ContextMenuItem } from './context-menu';

const host = document.createElement('div');
document.body.append(host);
afterEach(() => act(() => render(null, host)));

describe('menuPosition', () => {
  it.each([
    // x, y, items, width, height -> left, top
    [100, 100, 4, 1200, 800, 100, 100],
    [1150, 100, 4, 1200, 800, 1010, 100],
    [100, 790, 4, 1200, 800, 100, 640], // 10 px above the bottom: height − 160
    [1199, 799, 1, 1200, 800, 1010, 748],
  ])('pointer (%i, %i), %i items in %i×%i opens at (%i, %i)', (x, y, n, w, h, left, top) => {
    expect(menuPosition(x, y, n, w, h)).toEqual({ left, top });
  });
});

describe('ContextMenu', () => {
  function mount(onClose = vi.fn()) {
    const run = vi.fn();
    const items: ContextMenuItem[] = [
      { label: 'Open', icon: 'file', run },
      { label: 'Delete', icon: 'trash', danger: true, run },
    ];
    act(() => render(<ContextMenu x={20} y={30} items={items} onClose={onClose} />, host));
    return { onClose, run, menu: host.querySelector('.w3-menu') as HTMLElement };
  }

  it('draws one button per item with a small plain icon, a blank and the label', () => {
    const { menu } = mount();
    expect(menu.style.left).toBe('20px');
    expect(menu.style.top).toBe('30px');
    const buttons = [...menu.querySelectorAll('button')];
    expect(buttons.map((b) => b.textContent)).toEqual([' Open', ' Delete']);
    expect(buttons.map((b) => b.className)).toEqual(['', 'is-danger']);
    const svg = buttons[0].querySelector('svg')!;
    expect(svg.getAttribute('width')).toBe('15');
    expect(svg.hasAttribute('class')).toBe(false);
  });

  it('runs an item without closing itself; clicks inside do not reach the window', () => {
    const { menu, run, onClose } = mount();
    act(() => (menu.querySelector('button') as HTMLButtonElement).click());
    expect(run).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('asks to close on a click, a context menu or focus loss elsewhere, and stops listening when gone', () => {
    const { onClose } = mount();
    document.body.click();
    window.dispatchEvent(new MouseEvent('contextmenu'));
    window.dispatchEvent(new FocusEvent('blur'));
    expect(onClose).toHaveBeenCalledTimes(3);
    act(() => render(null, host));
    document.body.click();
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
