// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

const html = readFileSync(join(__dirname, 'index.html'), 'utf8');

const doc = new DOMParser().parseFromString(html, 'text/html');
const inlineScripts = Array.from(doc.querySelectorAll('script')).filter((el) => !el.src);

// Runs the inline script as the built page holds it (the build writes the
// service's web domain into it) against a page at `url`.
function pageAt(url: string, opts: { domain?: string; stored?: Record<string, string>; shell?: boolean } = {}) {
  const code = inlineScripts[0].textContent!.replace('"__LYRVAN_SERVICE_DOMAIN__"', JSON.stringify(opts.domain ?? 'lyrvan.io'));
  const store = new Map(Object.entries(opts.stored ?? {}));
  const attrs = new Map<string, string>([['data-theme', 'dark']]);
  const localStorage = {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, String(v)),
  };
  const { hostname, origin } = new URL(url);
  const window = opts.shell ? { __LYRVAN_IPC__: { invoke() {} } } : {};
  const props = new Map<string, string>();
  const documentElement = {
    setAttribute: (k: string, v: string) => void attrs.set(k, v),
    style: { setProperty: (k: string, v: string) => void props.set(k, v) },
  };
  runInNewContext(code, { window, localStorage, location: { hostname, origin }, document: { documentElement } });
  return { stored: (k: string) => store.get(k) ?? null, attr: (k: string) => attrs.get(k) ?? null, prop: (k: string) => props.get(k) ?? null };
}

describe('host page', () => {
  it('has the document structure the page root and the embedder expect', () => {
    expect(doc.documentElement.getAttribute('lang')).toBe('en');
    expect(doc.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(doc.title).toBe('Lyrvan Pallix');
    expect(inlineScripts).toHaveLength(1);
    expect(inlineScripts[0].textContent!.split('"__LYRVAN_SERVICE_DOMAIN__"')).toHaveLength(2);
    const mod = doc.querySelector('script[type="module"]')!;
    expect(mod.hasAttribute('crossorigin')).toBe(true);
    const sheet = doc.querySelector('link[rel="stylesheet"]')!;
    expect(sheet.hasAttribute('crossorigin')).toBe(true);
    // Page script first, then the style sheet.
    expect(mod.compareDocumentPosition(sheet) & 4).toBe(4);
    expect(doc.querySelector('link[rel="icon"]')!.getAttribute('type')).toBe('image/png');
    expect(doc.querySelector('link[rel="apple-touch-icon"]')).not.toBeNull();
    expect(doc.body.children).toHaveLength(1);
    expect(doc.body.children[0].id).toBe('app');
    expect(doc.body.children[0].childNodes).toHaveLength(0);
  });

  it.each([
    ['https://lyrvan.io/', true],
    ['https://app.lyrvan.io/', true],
    ['https://a.b.lyrvan.io:8443/', true],
    ['https://evil-lyrvan.io/', false],
    ['https://notlyrvan.io/', false],
    ['https://lyrvan.io.example.com/', false],
    ['https://lyrvan.iox/', false],
    ['http://127.0.0.1:5173/', false],
  ])('at %s stores its own origin as the API base: %s', (url, stores) => {
    const w = pageAt(url, { stored: { 'lyrvan.api.base': 'https://kept.example' } });
    expect(w.stored('lyrvan.api.base')).toBe(stores ? new URL(url).origin : 'https://kept.example');
  });

  it('does nothing about the API base inside the desktop shell', () => {
    const w = pageAt('https://app.lyrvan.io/', { shell: true });
    expect(w.stored('lyrvan.api.base')).toBeNull();
  });

  it.each([
    ['pastel', 'light', 'pastel', '#f0e8fb'],
    ['natural', 'light', 'natural', '#eadfcc'],
    ['light', 'light', 'light', null],
    ['dark', 'dark', 'dark', null],
    ['Pastel', 'dark', null, null],
    ['', 'dark', null, null],
  ])('applies the stored theme %j before any module runs, its canvas included', (stored, dataTheme, pallix, canvas) => {
    const w = pageAt('https://app.lyrvan.io/', { stored: { 'lyrvan.pallix.theme': stored } });
    expect(w.attr('data-theme')).toBe(dataTheme);
    expect(w.attr('data-pallix-theme')).toBe(pallix);
    expect(w.prop('--bg-canvas')).toBe(canvas);
  });
});
