// @vitest-environment jsdom
import { render, type ComponentChild } from 'preact';
import { describe, expect, it } from 'vitest';
import { DesignSystemCard, KindBadge, OutlineList, SourceBadge, StudioIcon, STUDIO_ICON_NAMES, TemplateThumb } from './kit';
import { sampleBrandSystem, sampleDesignSystems } from './samples';

function draw(node: ComponentChild): HTMLElement {
  const host = document.createElement('div');
  render(node, host);
  return host;
}

/** A value as the style declaration keeps it (colours are normalised). */
function asStyled(property: 'background' | 'color' | 'backgroundColor', value: string): string {
  const el = document.createElement('i');
  el.style[property] = value;
  return el.style[property];
}

/** The logo tile: the first piece of the card's first row. */
const tileOf = (host: HTMLElement) => host.firstElementChild!.firstElementChild!.firstElementChild as HTMLElement;

/** Each shape of an icon as "tag attr=value …", attributes in the order the table names them. */
function shapes(svg: SVGSVGElement): string[] {
  const order = ['d', 'x', 'y', 'width', 'height', 'rx', 'cx', 'cy', 'r'];
  return [...svg.children].map((el) =>
    [el.tagName, ...order.filter((a) => el.hasAttribute(a)).map((a) => `${a}=${el.getAttribute(a)}`)].join(' '),
  );
}

const ICONS: Record<string, string[]> = {
  docs: ['path d=M8 3h6l4 4v12H8z', 'path d=M14 3v4h4', 'path d=M5 6v15h11'],
  book: ['path d=M5 4h11a1 1 0 0 1 1 1v15H6a1 1 0 0 1-1-1z', 'path d=M17 20a1 1 0 0 0-1-1H5', 'path d=M9 8h5M9 11h5'],
  layout: ['rect x=3 y=4 width=18 height=16 rx=2', 'path d=M3 9h18M9 9v11'],
  store: [
    'path d=M4 9l1.2-4.5h13.6L20 9', 'path d=M4 9v10h16V9',
    'path d=M4 9a2 2 0 0 0 4 0 2 2 0 0 0 4 0 2 2 0 0 0 4 0 2 2 0 0 0 4 0', 'path d=M9.5 19v-5h5v5',
  ],
  beaker: ['path d=M9 3v6l-4.5 8.5A2 2 0 0 0 6.3 21h11.4a2 2 0 0 0 1.8-3L15 9V3', 'path d=M8 3h8', 'path d=M7 14h10'],
  download: ['path d=M12 4v11M8 11l4 4 4-4', 'path d=M5 19h14'],
  spark: ['path d=M12 3l1.7 4.6L18 9l-4.3 1.4L12 15l-1.7-4.6L6 9l4.3-1.4z'],
  check: ['path d=M4 12l5 5L20 6'],
  plus: ['path d=M12 5v14M5 12h14'],
  arrow: ['path d=M9 6l6 6-6 6'],
  person: ['circle cx=12 cy=8 r=4', 'path d=M4 20a8 8 0 0 1 16 0'],
  projects: ['path d=M12 3l8 4-8 4-8-4z', 'path d=M4 12l8 4 8-4M4 17l8 4 8-4'],
  search: ['circle cx=11 cy=11 r=7', 'path d=M20 20l-3.4-3.4'],
  palette: [
    'path d=M12 3a9 9 0 1 0 0 18 2 2 0 0 0 2-2c0-1.2 1-2 2-2h1a4 4 0 0 0 4-4c0-4.4-4-8-9-8z',
    'circle cx=8 cy=10 r=1', 'circle cx=12 cy=7.5 r=1', 'circle cx=15.5 cy=10 r=1',
  ],
  send: ['path d=M22 3L11 14M22 3l-7 18-4-7-7-4z'],
  saved: ['circle cx=12 cy=12 r=9', 'path d=M8 12l2.5 2.5L16 9'],
};

describe('StudioIcon', () => {
  it('draws the 16 icons of the set, stroked at 1.6 in the current colour', () => {
    expect(STUDIO_ICON_NAMES).toEqual(Object.keys(ICONS));
    for (const [name, expected] of Object.entries(ICONS)) {
      const svg = draw(<StudioIcon name={name} />).querySelector('svg')!;
      expect(shapes(svg), name).toEqual(expected);
    }
    const svg = draw(<StudioIcon name="spark" size={11} color="var(--acc)" />).querySelector('svg')!;
    expect(['viewBox', 'width', 'height', 'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin'].map((a) => svg.getAttribute(a))).toEqual([
      '0 0 24 24', '11', '11', 'none', 'currentColor', '1.6', 'round', 'round',
    ]);
    expect([svg.style.color, svg.style.display, svg.style.flexShrink]).toEqual(['var(--acc)', 'block', '0']);
  });

  it.each(['no-such-icon', 'constructor', ''])('draws %j as an empty 16 px icon', (name) => {
    const svg = draw(<StudioIcon name={name} />).querySelector('svg')!;
    expect([svg.getAttribute('width'), svg.getAttribute('height'), svg.children.length]).toEqual(['16', '16', 0]);
  });
});

describe('badges', () => {
  it.each([
    ['DOCX', 'rgba(96,165,250,.16)', 'var(--info)'],
    ['PPTX', 'rgba(240,190,90,.2)', 'var(--warn)'],
    ['XLSX', 'rgba(80,200,140,.16)', 'oklch(0.72 0.14 150)'],
    ['PDF', 'rgba(255,120,120,.16)', 'var(--danger)'],
    ['MD', 'var(--acc-soft)', 'var(--acc)'],
    ['ODT', 'var(--chip2)', 'var(--muted)'],
    ['toString', 'var(--chip2)', 'var(--muted)'],
  ])('KindBadge %s is %s with %s text', (kind, background, color) => {
    const badge = draw(<KindBadge kind={kind} />).firstElementChild as HTMLElement;
    expect(badge.textContent).toBe(kind);
    expect([badge.style.background, badge.style.color]).toEqual([asStyled('background', background), asStyled('color', color)]);
    expect([badge.style.fontFamily, badge.style.fontSize, badge.style.fontWeight]).toEqual(['var(--font-mono)', '9px', '700']);
  });

  it.each([
    ['exchange', 'Exchange', 'var(--acc)'],
    ['yours', 'Your library', 'var(--muted)'],
    [undefined, 'Your library', 'var(--muted)'],
    ['Exchange', 'Your library', 'var(--muted)'],
  ])('SourceBadge %j shows %s', (source, label, color) => {
    const badge = draw(<SourceBadge source={source} />).firstElementChild as HTMLElement;
    expect([badge.textContent, badge.style.color]).toEqual([label, color]);
    const icon = draw(<StudioIcon name={label === 'Exchange' ? 'store' : 'person'} size={11} />).innerHTML;
    expect(badge.querySelector('svg')!.outerHTML).toBe(icon);
  });
});

describe('TemplateThumb', () => {
  it('draws "pdf" and any unknown variant as the two-column "doc" page, and the other three each their own', () => {
    const html = (v?: string) => draw(<TemplateThumb variant={v} />).innerHTML;
    const doc = html('doc');
    expect([html('pdf'), html(undefined), html('poster')]).toEqual([doc, doc, doc]);
    expect(new Set([doc, html('deck'), html('sheet'), html('memo')]).size).toBe(4);
  });
});

describe('DesignSystemCard', () => {
  it('shows a record\'s tile in its first two colours, its swatches and a checked row per rule', () => {
    const card = draw(<DesignSystemCard ds={sampleDesignSystems[0]} />);
    const tile = tileOf(card);
    expect([tile.textContent, tile.style.backgroundColor, tile.style.color]).toEqual(['YF', 'rgb(11, 61, 46)', 'rgb(31, 138, 91)']);
    expect(card.textContent).toContain('Yarrowfen BrandSöhne · Tiempos');
    expect(card.querySelectorAll('[title^="#"]').length).toBe(4);
    expect(card.querySelectorAll('svg').length).toBe(4);
    expect(card.textContent).toContain('Numerals in Tiempos');
  });

  it('names a nameless kit "New brand system", and draws no rule rows or swatches for none', () => {
    expect(draw(<DesignSystemCard ds={sampleBrandSystem} />).textContent).toContain('New brand system');
    const bare = draw(<DesignSystemCard ds={{ name: '', logo: 'X' }} />);
    expect(bare.textContent).toBe('XNew brand system');
    expect([bare.querySelectorAll('svg').length, bare.querySelectorAll('[title]').length]).toEqual([0, 0]);
    const tile = tileOf(bare);
    expect([tile.style.backgroundColor, tile.style.color]).toEqual(['var(--chip2)', 'var(--acc)']);
  });

  it('sets a stored colour only as a colour, so one that is not a colour draws nothing', () => {
    const card = draw(<DesignSystemCard ds={{ name: 'X', colors: ['url(https://tracker.example/x.png)', '#00EBFF'] }} />);
    const styles = [...card.querySelectorAll('[style]')].map((el) => el.getAttribute('style'));
    expect(styles.filter((st) => st!.includes('tracker'))).toEqual([]);
    expect(tileOf(card).style.color).toBe(asStyled('color', '#00EBFF'));
  });
});

describe('OutlineList', () => {
  it('numbers the entries from 01 and strips their own numbers', () => {
    const rows = [...draw(<OutlineList items={['1. Context', 'Approach', '12.  Pricing ', 7]} />).firstElementChild!.children];
    expect(rows.map((r) => [...r.children].map((c) => c.textContent))).toEqual([['01', 'Context'], ['02', 'Approach'], ['03', 'Pricing'], ['04', '']]);
  });
});
