// The page's shared building blocks in Chromium against the local service:
// vault images loaded as object URLs and released again, the fallback of a
// missing image, vault links going through the route, rendered web links
// never navigating the page, and every icon drawn inside the 24×24 grid.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  buildPage, launchBrowser, pointPageAt, servePage, startFakeService, waitFor, withProbe,
  type Browser, type FakeService, type Site,
} from './harness';

const TOKEN = 'plx_local_sample_token_mira';
const MOODBOARD = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#6c8cff"/></svg>';

let site: Site;
let svc: FakeService;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  site = await servePage(await buildPage());
  svc = await startFakeService();
  svc.data.vault.org_northwind['files/Atlas moodboard.svg'] = { content: Buffer.from(MOODBOARD), modified: new Date().toISOString() };
  browser = await launchBrowser();
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 864e5),
    'lyrvan.active.org': 'org_northwind',
  });
  page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => !!document.getElementById('app'));
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await svc?.close();
});

describe('vault markdown in the page', () => {
  it('loads vault images from the service as blob URLs, marks a missing one, releases the URLs on clean-up', async () => {
    svc.log.clear();
    const md = '# Moodboard\n![Atlas colours](<vault://files/Atlas moodboard.svg>)\n![Old logo](vault://files/old-logo.png)\n\nSee [the kickoff](vault://notes/atlas/kickoff.md).';
    await withProbe(page, (p, text) => {
      const box = document.createElement('div');
      box.id = 'md-box';
      box.innerHTML = p.markdown.renderVaultMarkdown(text);
      document.body.append(box);
      (window as unknown as Record<string, unknown>).__mdCleanup = p.vaultLinks.hydrateVaultLinks(box);
    }, md);

    await waitFor(() => page.evaluate(() => {
      const imgs = document.querySelectorAll<HTMLImageElement>('#md-box img');
      return imgs[0].src.startsWith('blob:') && imgs[0].complete && imgs[1].alt.startsWith('⚠');
    }), 10_000, 'the vault images');
    const shown = await page.evaluate(() => {
      const [good, missing] = document.querySelectorAll<HTMLImageElement>('#md-box img');
      return { src: good.src, width: good.naturalWidth, missingAlt: missing.alt, missingSrc: missing.getAttribute('src') };
    });
    expect(shown.width).toBe(40);
    expect(shown.missingAlt).toBe('⚠ files/old-logo.png');
    expect(shown.missingSrc).toBe('vault://files/old-logo.png');
    const reads = svc.log.filter('GET', '/api/mobile/vault/file').map((e) => [e.query, e.status, e.headers.authorization]);
    expect(reads).toContainEqual(['?path=files%2FAtlas%20moodboard.svg&org=org_northwind', 200, `Bearer ${TOKEN}`]);
    expect(reads).toContainEqual(['?path=files%2Fold-logo.png&org=org_northwind', 404, `Bearer ${TOKEN}`]);

    await page.locator('#md-box').screenshot({ path: 'tests/e2e/out/foundation-vault-markdown.png' });

    const readable = (url: string) => page.evaluate((u) => fetch(u).then(() => true, () => false), url);
    expect(await readable(shown.src)).toBe(true);
    await page.evaluate(() => (window as unknown as { __mdCleanup: () => void }).__mdCleanup());
    expect(await readable(shown.src)).toBe(false);
  });

  it('sends a vault link through the route without leaving the page', async () => {
    const marker = await page.evaluate(() => {
      location.hash = '#/home';
      return ((window as unknown as Record<string, unknown>).__stay = 'same document');
    });
    await withProbe(page, (p) => {
      const box = document.createElement('div');
      box.id = 'link-box';
      // Above the signed-in workspace, which fills the window.
      box.style.cssText = 'position:fixed;top:0;left:0;z-index:2000';
      box.innerHTML = p.markdown.renderVaultMarkdown('Open [the kickoff notes](vault://notes/atlas/kickoff.md)');
      document.body.prepend(box);
      p.vaultLinks.hydrateVaultLinks(box);
    });
    await page.click('#link-box a');
    await waitFor(() => page.evaluate(() => location.hash === '#/files?path=notes%2Fatlas%2Fkickoff.md'), 5_000, 'the Files route');
    expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__stay)).toBe(marker);
  });

  it('opens an answer\'s web link outside the page and drops a relative one', async () => {
    const before = page.url();
    await withProbe(page, (p) => {
      const box = document.createElement('div');
      box.id = 'chat-box';
      box.style.cssText = 'position:fixed;top:60px;left:0;z-index:2000';
      box.innerHTML = p.markdown.renderMarkdown('[Atlas site](https://atlas.example/) and [a note](notes/welcome.md)');
      document.body.prepend(box);
    });
    await page.context().route('https://atlas.example/**', (r) => r.fulfill({ status: 200, contentType: 'text/html', body: 'Atlas' }));
    const popup = page.context().waitForEvent('page', { timeout: 5_000 });
    await page.click('#chat-box a[href]');
    const opened = await popup;
    expect(opened.url()).toBe('https://atlas.example/');
    await opened.close();
    await page.click('#chat-box a:not([href])');
    expect(page.url()).toBe(before);
  });
});

describe('icons in the page', () => {
  // Without the glow class the style sheet leaves the colour to the text around the icon.
  it('draws every icon of the set inside the 24×24 grid, in the current text colour', async () => {
    const boxes = await withProbe(page, (p) => {
      const host = document.createElement('div');
      host.style.color = 'rgb(200, 0, 0)';
      document.body.append(host);
      const out: Record<string, { x: number; y: number; w: number; h: number; stroke: string; n: number }> = {};
      for (const name of p.icons.ICON_NAMES) {
        p.preactRender(p.preactH(p.icons.Icon, { name, size: 48, glow: false }), host);
        const svg = host.querySelector('svg')!;
        let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
        for (const shape of Array.from(svg.children) as SVGGraphicsElement[]) {
          const b = shape.getBBox();
          x0 = Math.min(x0, b.x); y0 = Math.min(y0, b.y);
          x1 = Math.max(x1, b.x + b.width); y1 = Math.max(y1, b.y + b.height);
        }
        out[name] = { x: x0, y: y0, w: x1 - x0, h: y1 - y0, stroke: getComputedStyle(svg.children[0]).stroke, n: svg.children.length };
      }
      return out;
    });
    expect(Object.keys(boxes).length).toBe(63);
    for (const [name, b] of Object.entries(boxes)) {
      expect(b.x, name).toBeGreaterThanOrEqual(1.5);
      expect(b.y, name).toBeGreaterThanOrEqual(1.5);
      expect(b.x + b.w, name).toBeLessThanOrEqual(22.5);
      expect(b.y + b.h, name).toBeLessThanOrEqual(22.5);
      expect(Math.max(b.w, b.h), name).toBeGreaterThanOrEqual(6);
      expect(b.stroke, name).toBe('rgb(200, 0, 0)');
    }
  });
});
