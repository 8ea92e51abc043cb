// A probe page (the test build of the page with tests/e2e/probe.ts) in
// WebKitGTK through MiniBrowser: the page's live modules run in the engine
// that ships, outside our shell. Surfaces smoke their own probes this way.
import { expect, it } from 'vitest';
import { buildPage, servePage } from '../e2e/harness';
import { useLane } from './lane';

const lane = useLane();

it('runs the page modules of a probe page in WebKit', async () => {
  const site = await servePage(await buildPage());
  lane.defer(() => site.close());
  const page = await lane.openPage(site.url);
  // Outside the shell the page takes its browser branch: the login screen.
  await page.find({ role: 'button', name: 'Sign in with Lyrvan' });
  const html = await page.probe((p, md: string) => p.markdown.renderMarkdown(md), '**bold** <img src=x onerror="window.hit=1">');
  expect(html).toContain('<strong>bold</strong>');
  expect(html).not.toContain('onerror');
  expect(await page.evaluate(() => navigator.userAgent)).toMatch(/AppleWebKit/);
  expect(await page.evaluate(() => 'chrome' in window)).toBe(false);
});
