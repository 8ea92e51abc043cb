// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { rememberTags } from './tags';
import { TagAutocomplete } from './tag-autocomplete';

let host: HTMLDivElement;
const calls = { pick: vi.fn(), free: vi.fn(), key: vi.fn(), input: vi.fn() };

function Owner({ initial = '', exclude = [] as string[] }) {
  const [value, setValue] = useState(initial);
  return (
    <TagAutocomplete
      value={value}
      exclude={exclude}
      onInput={(t) => {
        calls.input(t);
        setValue(t);
      }}
      onPick={calls.pick}
      onEnterFreeText={calls.free}
      onKeyDown={calls.key}
      autoFocus
    />
  );
}

function mount(initial = '', exclude: string[] = []) {
  act(() => render(<Owner initial={initial} exclude={exclude} />, host));
  return host.querySelector('input')!;
}

function type(input: HTMLInputElement, text: string) {
  act(() => {
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function press(input: HTMLInputElement, key: string): KeyboardEvent {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  act(() => {
    input.dispatchEvent(e);
  });
  return e;
}

const items = () => [...host.querySelectorAll('.tagac-item')].map((b) => (b.classList.contains('is-hi') ? `[${b.textContent}]` : b.textContent));

beforeEach(() => {
  localStorage.clear();
  rememberTags(['design', 'desktop', 'deploy', 'budget']);
  host = document.createElement('div');
  document.body.append(host);
  for (const f of Object.values(calls)) f.mockReset();
});
afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

describe('TagAutocomplete', () => {
  it('takes the focus, opens on input and lists matching known tags without excluded ones', () => {
    const input = mount('', ['deploy']);
    expect(document.activeElement).toBe(input);
    expect(host.querySelector('.tagac > .tagac-menu')).not.toBeNull();
    type(input, 'de');
    expect(calls.input).toHaveBeenLastCalledWith('de');
    expect(items()).toEqual(['design', 'desktop']);
  });

  it('moves the highlight with the arrows, stopping at the last and going back to none', () => {
    const input = mount();
    type(input, 'de');
    expect(items()).toEqual(['deploy', 'design', 'desktop']);
    press(input, 'ArrowDown');
    press(input, 'ArrowDown');
    expect(items()).toEqual(['deploy', '[design]', 'desktop']);
    press(input, 'ArrowDown');
    press(input, 'ArrowDown');
    expect(items()).toEqual(['deploy', 'design', '[desktop]']);
    for (let i = 0; i < 3; i++) press(input, 'ArrowUp');
    expect(items()).toEqual(['deploy', 'design', 'desktop']);
    expect(calls.key).not.toHaveBeenCalled();
  });

  it('picks the highlighted tag with Enter or Tab, empties the input and keeps the focus', () => {
    for (const key of ['Enter', 'Tab']) {
      calls.pick.mockReset();
      const input = mount();
      type(input, 'desk');
      press(input, 'ArrowDown');
      const e = press(input, key);
      expect(e.defaultPrevented).toBe(true);
      expect(calls.pick).toHaveBeenCalledWith('desktop');
      expect(input.value).toBe('');
      expect(host.querySelector('.tagac-menu')).toBeNull();
      expect(document.activeElement).toBe(input);
    }
    expect(calls.free).not.toHaveBeenCalled();
  });

  it('hands typed text to onEnterFreeText on Enter without a highlight; blank Enter does nothing', () => {
    const input = mount();
    type(input, '  new tag  ');
    press(input, 'Enter');
    expect(calls.free).toHaveBeenCalledWith('new tag');
    expect(input.value).toBe('');
    type(input, '   ');
    const e = press(input, 'Enter');
    expect(e.defaultPrevented).toBe(true);
    expect(calls.free).toHaveBeenCalledTimes(1);
    expect(calls.key).not.toHaveBeenCalled();
  });

  it('closes on Escape, then passes Escape, Tab without a highlight and other keys on', () => {
    const input = mount();
    type(input, 'de');
    const first = press(input, 'Escape');
    expect(first.defaultPrevented).toBe(true);
    expect(host.querySelector('.tagac-menu')).toBeNull();
    press(input, 'Escape');
    const tab = press(input, 'Tab');
    press(input, 'a');
    expect(calls.key.mock.calls.map(([e]) => e.key)).toEqual(['Escape', 'Tab', 'a']);
    expect(tab.defaultPrevented).toBe(false);
  });

  it('resets the highlight when the text changes and picks with the pointer', () => {
    const input = mount();
    type(input, 'de');
    press(input, 'ArrowDown');
    type(input, 'des');
    expect(items()).toEqual(['design', 'desktop']);
    const menu = host.querySelector('.tagac-menu')!;
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    menu.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
    act(() => (host.querySelectorAll('.tagac-item')[1] as HTMLButtonElement).click());
    expect(calls.pick).toHaveBeenCalledWith('desktop');
  });
});
