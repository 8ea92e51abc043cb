// Colour themes and accents: the user's choice, kept in local storage and
// written as design tokens on the root element, where they win over the
// style sheet's root rule.
import { signal } from '@preact/signals';

export type ThemeName = 'dark' | 'light' | 'pastel' | 'natural';
export type AccentName = 'cyan' | 'violet' | 'amber' | 'lime' | 'red';

export const themeNames: readonly ThemeName[] = ['dark', 'light', 'pastel', 'natural'];
/** In the order pickers and commands list them. */
export const accentNames: readonly AccentName[] = ['cyan', 'violet', 'amber', 'lime', 'red'];

export const THEME_KEY = 'lyrvan.pallix.theme';
export const ACCENT_KEY = 'lyrvan-accent';

/** OKLCH hue angle of each accent, in degrees. */
export const accentHues: Readonly<Record<AccentName, number>> = {
  cyan: 205,
  violet: 288,
  amber: 72,
  lime: 142,
  red: 26,
};

export const accentSwatches: Readonly<Record<AccentName, { color: string; ink: string }>> = {
  cyan: { color: '#00ebff', ink: '#04141a' },
  violet: { color: '#a78bfa', ink: '#140a2e' },
  amber: { color: '#fbbf24', ink: '#231600' },
  lime: { color: '#a3e635', ink: '#0f1a00' },
  red: { color: '#ff3030', ink: '#ffffff' },
};

function isThemeName(v: unknown): v is ThemeName {
  return typeof v === 'string' && (themeNames as readonly string[]).includes(v);
}

function isAccentName(v: unknown): v is AccentName {
  return typeof v === 'string' && (accentNames as readonly string[]).includes(v);
}

function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // The new look still applies for the rest of the page's life.
  }
}

/** The stored theme, or "dark" for anything that is not exactly a theme name. */
export function storedTheme(): ThemeName {
  const v = readStored(THEME_KEY);
  return isThemeName(v) ? v : 'dark';
}

/** The stored accent, or "cyan" for anything that is not an accent name. */
export function storedAccent(): AccentName {
  const v = readStored(ACCENT_KEY);
  return isAccentName(v) ? v : 'cyan';
}

export const themeName = signal<ThemeName>(storedTheme());
export const accentName = signal<AccentName>(storedAccent());

// Table 1: workspace tokens that do not depend on the accent.
type Table1 = Record<string, Record<ThemeName, string>>;
export const workspaceTokens: Table1 = {
  '--fg': { dark: 'oklch(0.96 0.006 240)', light: 'oklch(0.26 0.02 250)', pastel: 'oklch(0.4 0.045 300)', natural: 'oklch(0.34 0.035 60)' },
  '--muted': { dark: 'oklch(0.74 0.012 240)', light: 'oklch(0.46 0.02 250)', pastel: 'oklch(0.52 0.04 300)', natural: 'oklch(0.47 0.032 60)' },
  '--faint': { dark: 'oklch(0.56 0.012 240)', light: 'oklch(0.62 0.02 250)', pastel: 'oklch(0.64 0.03 300)', natural: 'oklch(0.58 0.028 60)' },
  '--hair': { dark: 'rgba(255,255,255,0.10)', light: 'rgba(24,36,60,0.12)', pastel: 'rgba(120,95,150,0.18)', natural: 'rgba(110,80,50,0.2)' },
  '--hair2': { dark: 'rgba(255,255,255,0.20)', light: 'rgba(24,36,60,0.22)', pastel: 'rgba(120,95,150,0.32)', natural: 'rgba(110,80,50,0.34)' },
  '--chip': { dark: 'rgba(255,255,255,0.055)', light: 'rgba(24,36,60,0.045)', pastel: 'rgba(255,255,255,0.5)', natural: 'rgba(120,88,55,0.07)' },
  '--chip2': { dark: 'rgba(255,255,255,0.10)', light: 'rgba(24,36,60,0.08)', pastel: 'rgba(255,255,255,0.72)', natural: 'rgba(120,88,55,0.12)' },
  '--elev': { dark: 'rgba(255,255,255,0.04)', light: 'rgba(255,255,255,0.6)', pastel: 'rgba(255,255,255,0.78)', natural: 'rgba(255,250,242,0.72)' },
  '--surface-solid': { dark: '#0d1016', light: '#f7f9fc', pastel: '#f3ecfb', natural: '#efe6d6' },
  '--grid': { dark: 'rgba(255,255,255,0.025)', light: 'rgba(30,50,90,0.04)', pastel: 'rgba(150,120,180,0.05)', natural: 'rgba(120,90,60,0.05)' },
  '--barbg': { dark: 'rgba(7,11,20,0.72)', light: 'rgba(250,251,253,0.74)', pastel: 'rgba(250,244,252,0.76)', natural: 'rgba(244,236,224,0.82)' },
  '--sidebar-bg': { dark: 'rgba(8,12,20,0.62)', light: 'rgba(250,251,253,0.7)', pastel: 'rgba(250,245,252,0.66)', natural: 'rgba(242,233,220,0.72)' },
  '--center-bg': { dark: 'rgba(12,17,27,0.9)', light: 'rgba(255,255,255,0.94)', pastel: 'rgba(255,252,255,0.92)', natural: 'rgba(250,244,234,0.94)' },
  '--shadowS': {
    dark: '0 6px 18px -10px rgba(0,0,0,0.6)',
    light: '0 6px 16px -10px rgba(30,50,90,0.3)',
    pastel: '0 6px 16px -10px rgba(120,90,150,0.3)',
    natural: '0 6px 16px -10px rgba(110,80,50,0.32)',
  },
  '--succ': { dark: 'oklch(0.74 0.15 150)', light: 'oklch(0.74 0.15 150)', pastel: 'oklch(0.72 0.14 150)', natural: 'oklch(0.6 0.11 145)' },
  '--plx-bg': {
    dark: 'radial-gradient(90% 90% at 62% 30%,#0b1424,#06080f 72%)',
    light: 'radial-gradient(90% 90% at 62% 30%,#eef3fb,#e5eaf3 74%)',
    pastel: 'linear-gradient(160deg,#f3ecfb 0%,#eef1fb 44%,#fdeef2 100%)',
    natural: 'linear-gradient(160deg,#efe6d6 0%,#e9ddc9 55%,#f2e9da 100%)',
  },
};

// Table 2: the style sheet's colours that pastel and natural replace, in the
// order they are written. Dark and light remove them all.
export const sheetOverrides: ReadonlyArray<readonly [string, string, string]> = [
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

export const fontTokens: ReadonlyArray<readonly [string, string]> = [
  ['--font-display', "'Fraunces', Georgia, 'Times New Roman', serif"],
  ['--font-sans', "'Figtree', system-ui, -apple-system, 'Segoe UI', Roboto, sans-serif"],
  ['--font-mono', "'IBM Plex Mono', ui-monospace, 'SFMono-Regular', Menlo, Consolas, monospace"],
];

function oklch(l: number, c: number, h: number, a?: number): string {
  return a === undefined ? `oklch(${l} ${c} ${h})` : `oklch(${l} ${c} ${h} / ${a})`;
}

function rgba(hex: string, alpha: number): string {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

/** The accent-dependent workspace tokens (`--acc` and its companions). */
function accentWorkspaceTokens(theme: ThemeName, accent: AccentName): Array<[string, string]> {
  const h = accentHues[accent];
  switch (theme) {
    case 'pastel':
      return [['--acc', oklch(0.72, 0.13, h)], ['--acc-soft', oklch(0.72, 0.13, h, 0.2)], ['--acc-line', oklch(0.68, 0.14, h, 0.6)], ['--acc-text', '#3a2f47']];
    case 'natural':
      return [['--acc', oklch(0.6, 0.09, h)], ['--acc-soft', oklch(0.6, 0.09, h, 0.18)], ['--acc-line', oklch(0.56, 0.1, h, 0.55)], ['--acc-text', '#f7f1e6']];
    default:
      return [
        ['--acc', oklch(0.76, 0.15, h)],
        ['--acc-soft', oklch(0.76, 0.15, h, 0.16)],
        ['--acc-line', oklch(0.76, 0.15, h, 0.55)],
        ['--acc-text', accent === 'violet' || accent === 'red' ? '#ffffff' : '#06131a'],
      ];
  }
}

/** One write on the root element's inline style; `null` removes the property. */
export type TokenWrite = readonly [name: string, value: string | null];

/** Every inline write for a theme and accent, in the order they are applied. */
export function themeTokenWrites(theme: ThemeName, accent: AccentName): TokenWrite[] {
  const writes: TokenWrite[] = [...accentWorkspaceTokens(theme, accent)];
  for (const [name, values] of Object.entries(workspaceTokens)) writes.push([name, values[theme]]);
  const sw = accentSwatches[accent];
  writes.push(
    ['--accent', sw.color],
    ['--accent-soft', rgba(sw.color, 0.14)],
    ['--accent-border', rgba(sw.color, 0.35)],
    ['--accent-hi', rgba(sw.color, 0.6)],
    ['--accent-glow', rgba(sw.color, 0.22)],
    ['--accent-ink', sw.ink],
  );
  const col = theme === 'pastel' ? 1 : theme === 'natural' ? 2 : 0;
  for (const row of sheetOverrides) writes.push([row[0], col ? row[col] : null]);
  writes.push(...fontTokens);
  return writes;
}

/** Writes the attributes and every token group for the current choice. */
/** Each theme's canvas (`--bg-canvas`), the colour behind the splash and the login screen. */
export const themeCanvas: Readonly<Record<ThemeName, string>> = {
  dark: '#08080d',
  light: '#f2f3f7',
  pastel: '#f0e8fb',
  natural: '#eadfcc',
};

export function applyTheme(): void {
  if (typeof document === 'undefined') return;
  const root = document.documentElement;
  const theme = themeName.value;
  root.setAttribute('data-theme', theme === 'dark' ? 'dark' : 'light');
  root.setAttribute('data-pallix-theme', theme);
  for (const [name, value] of themeTokenWrites(theme, accentName.value)) {
    if (value === null) root.style.removeProperty(name);
    else root.style.setProperty(name, value);
  }
  reportThemeColour(themeCanvas[theme]);
}

// The page's background as its "theme-color": the desktop shell paints its
// window in it until the page has drawn, at this start and the next.
function reportThemeColour(colour: string): void {
  let meta = document.head?.querySelector<HTMLMetaElement>('meta[name="theme-color"]') ?? null;
  if (!meta) {
    if (!document.head) return;
    meta = document.createElement('meta');
    meta.name = 'theme-color';
    document.head.appendChild(meta);
  }
  if (meta.content !== colour) meta.content = colour;
  // The desktop shell also hears it directly: its engine reports no
  // theme-colour change while it draws without accelerated compositing.
  const shell = (window as { webkit?: { messageHandlers?: Record<string, { postMessage(v: unknown): void } | undefined> } }).webkit;
  try {
    shell?.messageHandlers?.lyrvanPageBackground?.postMessage(colour);
  } catch {
    // Outside the desktop shell: the meta is all there is.
  }
}

export function setTheme(name: ThemeName): void {
  if (!isThemeName(name)) return;
  themeName.value = name;
  writeStored(THEME_KEY, name);
  applyTheme();
}

export function setAccent(name: AccentName): void {
  if (!isAccentName(name)) return;
  accentName.value = name;
  writeStored(ACCENT_KEY, name);
  applyTheme();
}

// The outside web-font service. Inside the desktop shell the content-security
// policy refuses it and the fallback families of the font tokens apply.
export const webFontStylesheetHost = 'https://fonts.googleapis.com';
export const webFontFileHost = 'https://fonts.gstatic.com';
export const webFontStylesheetUrl =
  `${webFontStylesheetHost}/css2?family=Figtree:wght@400;500;600;700` +
  '&family=Fraunces:ital,opsz,wght@0,9..144,400;0,9..144,500;0,9..144,600;1,9..144,400' +
  '&family=IBM+Plex+Mono:wght@400;500&display=swap';

const FONT_MARK = 'data-lyrvan-fonts';
let fontsLinked = false;

/** Adds the three font links to the document head, at most once per page. */
export function loadWebFonts(): void {
  try {
    if (fontsLinked || typeof document === 'undefined') return;
    fontsLinked = true;
    if (document.head.querySelector(`link[${FONT_MARK}]`)) return;
    const add = (rel: string, href: string, crossOrigin?: string) => {
      const link = document.createElement('link');
      link.rel = rel;
      link.href = href;
      if (crossOrigin) link.crossOrigin = crossOrigin;
      link.setAttribute(FONT_MARK, '');
      document.head.appendChild(link);
    };
    add('preconnect', webFontStylesheetHost);
    add('preconnect', webFontFileHost, 'anonymous');
    add('stylesheet', webFontStylesheetUrl);
  } catch {
    // Fonts are a nicety; the fallback families apply.
  }
}

/** Called once by the page root before the first view is drawn. */
export function initTheme(): void {
  loadWebFonts();
  applyTheme();
}
