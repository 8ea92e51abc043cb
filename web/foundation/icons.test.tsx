// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { render } from 'preact';
import { Icon, ICON_NAMES } from './icons';

function draw(props: Parameters<typeof Icon>[0]): SVGSVGElement {
  const host = document.createElement('div');
  render(<Icon {...props} />, host);
  return host.querySelector('svg')!;
}

const NAMES = (
  'home camera message activity lock mic scan radio clipboard layers grid bold italic strikethrough code link grip ' +
  'folder file chart chat2 upload arrow zap sparkles edit pen check check-circle list table settings calendar shield ' +
  'alert trash plus send play pause stop x chevron chevron-down search image speaker waveform book target panel orbit ' +
  'palette layout moon sun droplet leaf beaker docs memory spark sliders'
).split(' ');

describe('Icon', () => {
  it('has the 63 names in table order', () => {
    expect(ICON_NAMES).toEqual(NAMES);
  });

  it('renders a 22 px glowing icon by default, stroked in the text colour', () => {
    const svg = draw({ name: 'home' });
    expect(svg.getAttribute('class')).toBe('ico');
    expect(svg.getAttribute('width')).toBe('22');
    expect(svg.getAttribute('height')).toBe('22');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('stroke-width')).toBe('1.75');
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
  });

  it.each([
    [{ glow: false }, null],
    [{ glow: false, class: '  row-ico ' }, 'row-ico'],
    [{ class: 'big' }, 'ico big'],
  ])('class for %o is %s', (extra, cls) => {
    expect(draw({ name: 'x', ...extra }).getAttribute('class')).toBe(cls);
  });

  it('draws every name with geometry only: no fill, stroke or colour of its own', () => {
    for (const name of NAMES) {
      const shapes = [...draw({ name }).children];
      expect(shapes.length, name).toBeGreaterThan(0);
      for (const s of shapes) {
        expect(['path', 'circle', 'rect', 'ellipse']).toContain(s.tagName);
        for (const a of ['fill', 'stroke', 'stroke-width', 'color', 'style']) expect(s.hasAttribute(a), `${name} ${a}`).toBe(false);
      }
    }
  });

  it('falls back to the grid for an unknown name and shares the bubble between message and chat2', () => {
    const grid = draw({ name: 'grid' }).innerHTML;
    expect(draw({ name: 'no-such-icon' }).innerHTML).toBe(grid);
    expect(draw({ name: 'constructor' }).innerHTML).toBe(grid);
    expect([...draw({ name: 'grid' }).querySelectorAll('rect')].map((r) => [r.getAttribute('width'), r.getAttribute('height')]))
      .toEqual([['7', '7'], ['7', '7'], ['7', '7'], ['7', '7']]);
    expect(draw({ name: 'message' }).innerHTML).toBe(draw({ name: 'chat2' }).innerHTML);
    expect(draw({ name: 'x' }).innerHTML).toBe('<path d="M6 6 18 18"></path><path d="M18 6 6 18"></path>');
    expect(draw({ name: 'check' }).innerHTML).toBe('<path d="M4 12.5 9 17.5 20 6.5"></path>');
  });
});
