// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

type ThemeModule = typeof import('./theme');

async function freshModule(stored: { theme?: string; accent?: string } = {}): Promise<ThemeModule> {
  vi.resetModules();
  localStorage.clear();
  if (stored.theme !== undefined) localStorage.setItem('lyrvan.pallix.theme', stored.theme);
  if (stored.accent !== undefined) localStorage.setItem('lyrvan-accent', stored.accent);
  return import('./theme');
}

const root = () => document.documentElement;
const inline = (name: string) => root().style.getPropertyValue(name);

beforeEach(() => {
  root().removeAttribute('style');
  root().removeAttribute('data-theme');
  root().removeAttribute('data-pallix-theme');
  document.head.innerHTML = '';
});

// Expected values written out from the design table, independent of the module.
const accentTable = {
  cyan: { hue: 205, rgb: '0, 235, 255', swatch: '#00ebff', ink: '#04141a' },
  violet: { hue: 288, rgb: '167, 139, 250', swatch: '#a78bfa', ink: '#140a2e' },
  amber: { hue: 72, rgb: '251, 191, 36', swatch: '#fbbf24', ink: '#231600' },
  lime: { hue: 142, rgb: '163, 230, 53', swatch: '#a3e635', ink: '#0f1a00' },
  red: { hue: 26, rgb: '255, 48, 48', swatch: '#ff3030', ink: '#ffffff' },
} as const;

function expectedAcc(theme: string, accent: keyof typeof accentTable) {
  const h = accentTable[accent].hue;
  if (theme === 'pastel') return [`oklch(0.72 0.13 ${h})`, `oklch(0.72 0.13 ${h} / 0.2)`, `oklch(0.68 0.14 ${h} / 0.6)`, '#3a2f47'];
  if (theme === 'natural') return [`oklch(0.6 0.09 ${h})`, `oklch(0.6 0.09 ${h} / 0.18)`, `oklch(0.56 0.1 ${h} / 0.55)`, '#f7f1e6'];
  const text = accent === 'violet' || accent === 'red' ? '#ffffff' : '#06131a';
  return [`oklch(0.76 0.15 ${h})`, `oklch(0.76 0.15 ${h} / 0.16)`, `oklch(0.76 0.15 ${h} / 0.55)`, text];
}

// Every value of the two token tables, written out from the design, not read from the module.
const themes = ['dark', 'light', 'pastel', 'natural'] as const;
type Theme = (typeof themes)[number];

// The other workspace tokens: dark, light, pastel, natural.
const workspaceTable: Record<string, [string, string, string, string]> = {
  '--fg': ['oklch(0.96 0.006 240)', 'oklch(0.26 0.02 250)', 'oklch(0.4 0.045 300)', 'oklch(0.34 0.035 60)'],
  '--muted': ['oklch(0.74 0.012 240)', 'oklch(0.46 0.02 250)', 'oklch(0.52 0.04 300)', 'oklch(0.47 0.032 60)'],
  '--faint': ['oklch(0.56 0.012 240)', 'oklch(0.62 0.02 250)', 'oklch(0.64 0.03 300)', 'oklch(0.58 0.028 60)'],
  '--hair': ['rgba(255,255,255,0.10)', 'rgba(24,36,60,0.12)', 'rgba(120,95,150,0.18)', 'rgba(110,80,50,0.2)'],
  '--hair2': ['rgba(255,255,255,0.20)', 'rgba(24,36,60,0.22)', 'rgba(120,95,150,0.32)', 'rgba(110,80,50,0.34)'],
  '--chip': ['rgba(255,255,255,0.055)', 'rgba(24,36,60,0.045)', 'rgba(255,255,255,0.5)', 'rgba(120,88,55,0.07)'],
  '--chip2': ['rgba(255,255,255,0.10)', 'rgba(24,36,60,0.08)', 'rgba(255,255,255,0.72)', 'rgba(120,88,55,0.12)'],
  '--elev': ['rgba(255,255,255,0.04)', 'rgba(255,255,255,0.6)', 'rgba(255,255,255,0.78)', 'rgba(255,250,242,0.72)'],
  '--surface-solid': ['#0d1016', '#f7f9fc', '#f3ecfb', '#efe6d6'],
  '--grid': ['rgba(255,255,255,0.025)', 'rgba(30,50,90,0.04)', 'rgba(150,120,180,0.05)', 'rgba(120,90,60,0.05)'],
  '--barbg': ['rgba(7,11,20,0.72)', 'rgba(250,251,253,0.74)', 'rgba(250,244,252,0.76)', 'rgba(244,236,224,0.82)'],
  '--sidebar-bg': ['rgba(8,12,20,0.62)', 'rgba(250,251,253,0.7)', 'rgba(250,245,252,0.66)', 'rgba(242,233,220,0.72)'],
  '--center-bg': ['rgba(12,17,27,0.9)', 'rgba(255,255,255,0.94)', 'rgba(255,252,255,0.92)', 'rgba(250,244,234,0.94)'],
  '--shadowS': [
    '0 6px 18px -10px rgba(0,0,0,0.6)',
    '0 6px 16px -10px rgba(30,50,90,0.3)',
    '0 6px 16px -10px rgba(120,90,150,0.3)',
    '0 6px 16px -10px rgba(110,80,50,0.32)',
  ],
  '--succ': ['oklch(0.74 0.15 150)', 'oklch(0.74 0.15 150)', 'oklch(0.72 0.14 150)', 'oklch(0.6 0.11 145)'],
  '--plx-bg': [
    'radial-gradient(90% 90% at 62% 30%,#0b1424,#06080f 72%)',
    'radial-gradient(90% 90% at 62% 30%,#eef3fb,#e5eaf3 74%)',
    'linear-gradient(160deg,#f3ecfb 0%,#eef1fb 44%,#fdeef2 100%)',
    'linear-gradient(160deg,#efe6d6 0%,#e9ddc9 55%,#f2e9da 100%)',
  ],
};

// The style-sheet overrides, in the order they are written: pastel, natural.
const overrideTable: Array<[string, string, string]> = [
  ['--bg-canvas', '#f0e8fb', '#eadfcc'],
  ['--bg-canvas-2', '#f7f2fe', '#f3ead9'],
  ['--bg-surface', '#ffffff', '#fbf5ea'],
  ['--bg-elevated', '#ffffff', '#fdf8ef'],
  ['--bg-highest', '#ffffff', '#fffaf1'],
  ['--bg-input', 'rgba(90,60,130,0.05)', 'rgba(110,80,50,0.06)'],
  ['--bg-overlay', 'rgba(255,252,255,0.72)', 'rgba(250,244,234,0.72)'],
  ['--bg-frost', 'rgba(250,245,252,0.8)', 'rgba(244,236,224,0.82)'],
  ['--fg1', 'rgba(48,36,64,0.95)', 'rgba(46,34,20,0.95)'],
  ['--fg2', 'rgba(48,36,64,0.76)', 'rgba(46,34,20,0.76)'],
  ['--fg3', 'rgba(48,36,64,0.54)', 'rgba(46,34,20,0.54)'],
  ['--fg4', 'rgba(48,36,64,0.36)', 'rgba(46,34,20,0.36)'],
  ['--fg5', 'rgba(120,95,150,0.16)', 'rgba(110,80,50,0.16)'],
  ['--border-subtle', 'rgba(120,95,150,0.16)', 'rgba(110,80,50,0.18)'],
  ['--border-default', 'rgba(120,95,150,0.34)', 'rgba(110,80,50,0.34)'],
  ['--border-strong', 'rgba(120,95,150,0.5)', 'rgba(110,80,50,0.52)'],
  ['--danger', '#c81e5b', '#b23a1e'],
  ['--warn', '#c07b12', '#a9700f'],
  ['--ok', '#12996a', '#4f7d2f'],
  ['--info', '#5a6fd6', '#4a6b8f'],
  ['--bg-gradient', 'linear-gradient(160deg,#f3ecfb 0%,#eef1fb 44%,#fdeef2 100%)', 'linear-gradient(160deg,#efe6d6 0%,#e9ddc9 55%,#f2e9da 100%)'],
  ['--sheen', 'none', 'none'],
];

/** Every token both tables give a theme: its 16 workspace values and, for pastel and natural, its 22 overrides. */
function tableValues(theme: Theme): Array<[string, string]> {
  const column = themes.indexOf(theme);
  const rows: Array<[string, string]> = Object.entries(workspaceTable).map(([name, values]) => [name, values[column]]);
  if (theme === 'pastel') rows.push(...overrideTable.map(([name, v]): [string, string] => [name, v]));
  if (theme === 'natural') rows.push(...overrideTable.map(([name, , v]): [string, string] => [name, v]));
  return rows;
}

it('the tables hold their 64 and 44 values', () => {
  expect(Object.values(workspaceTable).flat()).toHaveLength(64);
  expect(overrideTable.flatMap(([, a, b]) => [a, b])).toHaveLength(44);
});

describe('applyTheme over every theme and accent', () => {
  const accents = Object.keys(accentTable) as (keyof typeof accentTable)[];
  for (const theme of themes) {
    for (const accent of accents) {
      it(`${theme} × ${accent}`, async () => {
        const m = await freshModule({ theme, accent });
        m.initTheme();
        expect(root().getAttribute('data-theme')).toBe(theme === 'dark' ? 'dark' : 'light');
        expect(root().getAttribute('data-pallix-theme')).toBe(theme);
        const a = accentTable[accent];
        expect(inline('--accent')).toBe(a.swatch);
        expect(inline('--accent-soft')).toBe(`rgba(${a.rgb}, 0.14)`);
        expect(inline('--accent-border')).toBe(`rgba(${a.rgb}, 0.35)`);
        expect(inline('--accent-hi')).toBe(`rgba(${a.rgb}, 0.6)`);
        expect(inline('--accent-glow')).toBe(`rgba(${a.rgb}, 0.22)`);
        expect(inline('--accent-ink')).toBe(a.ink);
        expect(['--acc', '--acc-soft', '--acc-line', '--acc-text'].map(inline)).toEqual(expectedAcc(theme, accent));
        // The canvas goes to the shell as the page's theme colour.
        const canvas = { dark: '#08080d', light: '#f2f3f7', pastel: '#f0e8fb', natural: '#eadfcc' }[theme];
        expect(document.querySelectorAll('meta[name="theme-color"]')).toHaveLength(1);
        expect(document.querySelector('meta[name="theme-color"]')!.getAttribute('content')).toBe(canvas);
        const written = tableValues(theme).map(([name]) => [name, inline(name)]);
        expect(written).toEqual(tableValues(theme));
        if (theme === 'dark' || theme === 'light') for (const [name] of overrideTable) expect(inline(name), name).toBe('');
        expect(inline('--font-sans')).toBe("'Figtree', system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif");
        // 20 workspace tokens + 6 accent tokens + 3 fonts, and 22 overrides only for pastel and natural.
        const styled = Array.from(root().style).filter((p) => p.startsWith('--'));
        expect(styled.length).toBe(theme === 'pastel' || theme === 'natural' ? 51 : 29);
      });
    }
  }
});

describe('switching and storage', () => {
  it('leaves no pastel or natural colour inline after switching to dark or light', async () => {
    const m = await freshModule({ theme: 'pastel', accent: 'lime' });
    m.initTheme();
    expect(inline('--bg-canvas')).toBe('#f0e8fb');
    m.setTheme('dark');
    for (const [name] of m.sheetOverrides) expect(inline(name), name).toBe('');
    m.setTheme('natural');
    expect(inline('--fg1')).toBe('rgba(46,34,20,0.95)');
    m.setTheme('light');
    for (const [name] of m.sheetOverrides) expect(inline(name), name).toBe('');
    expect(root().getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('lyrvan.pallix.theme')).toBe('light');
  });

  it.each([
    [{ theme: 'Dark', accent: 'Cyan' }],
    [{ theme: 'solarized', accent: 'toString' }],
    [{ theme: ' dark', accent: 'constructor' }],
    [{ theme: '', accent: '' }],
  ])('falls back to dark and cyan for stored %o', async (stored) => {
    const m = await freshModule(stored);
    expect(m.themeName.value).toBe('dark');
    expect(m.accentName.value).toBe('cyan');
  });

  it('falls back to the defaults when storage throws, and applies a choice it cannot store', async () => {
    vi.resetModules();
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('denied'); });
    const set = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('full'); });
    try {
      const m = await import('./theme');
      expect([m.themeName.value, m.accentName.value]).toEqual(['dark', 'cyan']);
      m.setAccent('red');
      expect(inline('--accent')).toBe('#ff3030');
    } finally {
      spy.mockRestore();
      set.mockRestore();
    }
  });

  it('stores the accent under its hyphenated key', async () => {
    const m = await freshModule();
    m.setAccent('violet');
    expect(localStorage.getItem('lyrvan-accent')).toBe('violet');
    expect(m.accentName.value).toBe('violet');
  });
});

describe('web fonts', () => {
  it('links the three fonts once, in order, however often the theme starts', async () => {
    const m = await freshModule();
    m.initTheme();
    m.initTheme();
    // A second copy of the module (as after a hot reload) finds the links already there.
    const again = await freshModule();
    again.initTheme();
    const links = Array.from(document.head.querySelectorAll('link'));
    expect(links.map((l) => l.rel)).toEqual(['preconnect', 'preconnect', 'stylesheet']);
    expect(links[1].crossOrigin).toBe('anonymous');
    const css = new URL(links[2].href);
    expect(css.pathname).toBe('/css2');
    expect(css.searchParams.getAll('family')).toEqual([
      'Figtree:wght@400;500;600;700',
      'Fraunces:ital,opsz,wght@0,9..144,400;0,9..144,500;0,9..144,600;1,9..144,400',
      'IBM Plex Mono:wght@400;500',
    ]);
    expect(css.searchParams.get('display')).toBe('swap');
  });
});
