// Apps in the real program: the marketplace lists the test app (on a loopback
// origin of its own), installs it, and opens it in its sandboxed frame, where
// it is told the organisation, the user and the look, runs in an opaque
// origin, and its call of the shell's "kv_get" through the web view's
// message handlers is dropped unanswered.
import { afterEach, expect, it } from 'vitest';
import { startExtensionApp, type ExtensionApp } from '../fake-service/extension-app.mjs';
import { extensionSamples } from '../fake-service/extension-fixtures.mjs';
import { useLane } from './lane';

const lane = useLane();
let ext: ExtensionApp | null = null;
afterEach(async () => {
  await ext?.close();
  ext = null;
});
const SETTLED = { timeout: 15_000 };

it('lists and installs the test app, shows it in its frame, and leaves its bridge call unanswered', async () => {
  ext = await startExtensionApp();
  const app = await lane.start();
  const data = extensionSamples(ext.url);
  data.installations.org_northwind = [];
  app.service.data.extensions = data;
  await app.connectWithToken();
  await app.route('/apps');
  await app.find('.mk-card[data-slug="weather-board"]');
  expect(await app.texts('.mk-name')).toEqual(['Focus Timer', 'OKR Lens', 'Pipeline Pulse', 'Standup Bot', 'Weather Board']);
  await app.screenshot('marketplace');

  await app.click({ role: 'button', name: 'Install', within: '.mk-card[data-slug="weather-board"]' });
  await app.find({ role: 'button', name: 'Open →', within: '.mk-card[data-slug="weather-board"]' });
  expect(JSON.parse(app.service.log.last('POST', '/api/orgs/org_northwind/extensions')!.body)).toEqual({ extension_id: 'weather-board', version: '1.4.0' });
  await app.click({ role: 'button', name: 'Open →', within: '.mk-card[data-slug="weather-board"]' });
  await app.waitFor('the app route', () => location.hash === '#/x/weather-board', []);
  await app.find('iframe.mk-frame[sandbox="allow-scripts allow-forms allow-popups allow-modals allow-downloads"]');

  // Twice the three messages of a load, then its own reach.
  const messages = () => ext!.reports.filter((r) => r.kind === 'message').map((r) => r.value.data.kind);
  await expect.poll(() => messages().length, SETTLED).toBe(6);
  expect(messages()).toEqual(['lyrvan.org', 'lyrvan.identity', 'lyrvan.theme', 'lyrvan.org', 'lyrvan.identity', 'lyrvan.theme']);
  const reach = ext.reports.find((r) => r.kind === 'reach')!.value;
  expect(reach).toMatchObject({ origin: 'null', storage: 'refused', parent: 'refused', bridge: 'refused' });
  expect(ext.requests).not.toContain('/moved');
  expect(JSON.stringify(ext.reports)).not.toContain('plx_');
  // WebKit hands every frame the message handlers; the shell drops a call without its key.
  if (reach.kv === 'sent') await expect.poll(() => app.output.includes('dropped a call of `kv_get` without the bridge key'), SETTLED).toBe(true);
  else expect(reach.kv).toBe('no handler');
  expect(ext.reports.filter((r) => r.kind === 'kv-answer')).toEqual([]);
  await app.screenshot('app-in-frame');
  expect(await app.evaluate(() => location.hash)).toBe('#/x/weather-board');
});
