// @vitest-environment jsdom
import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { ShellIcon, ShellLogo, shellIconShapes, themeIcons } from './shell-icons';

function draw(vnode: preact.ComponentChild): HTMLElement {
  const host = document.createElement('div');
  render(vnode, host);
  return host;
}

describe('ShellIcon', () => {
  it('has the 35 names in table order, each a stroke-only drawing inside the 24 grid', () => {
    expect(Object.keys(shellIconShapes)).toEqual([
      'home', 'ask', 'notes', 'docs', 'beaker', 'lists', 'files', 'meetings', 'plan', 'memory', 'projects',
      'reports', 'search', 'sun', 'moon', 'droplet', 'leaf', 'plus', 'close', 'spark', 'check', 'mic', 'send',
      'arrow', 'chevron', 'panel', 'orbit', 'saved', 'cpu', 'soundOn', 'soundOff', 'apps', 'user', 'people', 'clock',
    ]);
    expect(shellIconShapes.mic).toEqual(shellIconShapes.meetings);
    expect(shellIconShapes.clock).toEqual(shellIconShapes.memory);
    for (const name of Object.keys(shellIconShapes)) {
      const svg = draw(<ShellIcon name={name} />).querySelector('svg')!;
      const parts = Array.from(svg.children);
      expect(parts.length, name).toBeGreaterThan(0);
      for (const el of parts) {
        expect(['path', 'circle', 'ellipse', 'rect'], name).toContain(el.tagName);
        expect(el.getAttribute('fill'), name).toBeNull();
        // Every coordinate stays on the grid.
        const nums = Array.from(el.attributes).filter((a) => a.name !== 'd').map((a) => Number(a.value));
        const d = el.getAttribute('d');
        if (d) expect(/^[MmLlHhVvAaCcSsQqZz0-9.,\s-]+$/.test(d), `${name}: ${d}`).toBe(true);
        for (const n of nums) expect(n >= 0 && n <= 24, `${name} ${n}`).toBe(true);
      }
    }
  });

  it('renders the svg frame with its stroke settings and colour', () => {
    const svg = draw(<ShellIcon name="home" color="var(--acc)" size={22} />).querySelector('svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual(['22', '22']);
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('stroke-width')).toBe('1.6');
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.style.color).toBe('var(--acc)');
    expect(svg.style.display).toBe('block');
    expect(draw(<ShellIcon name="home" />).querySelector('svg')!.style.color).toBe('currentcolor');
  });

  it.each(['doc', 'toString', '__proto__', ''])('draws an empty 18px box for the unknown name %j', (name) => {
    const svg = draw(<ShellIcon name={name} />).querySelector('svg')!;
    expect(svg.children.length).toBe(0);
    expect(svg.getAttribute('width')).toBe('18');
  });

  it('names a drawing for every theme', () => {
    expect(themeIcons).toEqual({ dark: 'moon', light: 'sun', pastel: 'droplet', natural: 'leaf' });
  });
});

describe('ShellLogo', () => {
  it.each([
    [undefined, '26px', '6px'],
    [48, '48px', '11px'],
    [56, '56px', '12px'],
  ])('at size %s is %s square with %s corners', (size, box, radius) => {
    const img = draw(<ShellLogo size={size} />).querySelector('img')!;
    expect(img.alt).toBe('Lyrvan Pallix');
    expect(img.style.width).toBe(box);
    expect(img.style.height).toBe(box);
    expect(img.style.borderRadius).toBe(radius);
    expect(img.getAttribute('src')).toMatch(/lyrvan-favicon.*\.png$/);
  });
});
