// Connecting with a pasted access token in the real program: the workspace,
// the bearer on the sign-in check, the token in the Secret Service and in no
// file of the web view's storage.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { SAMPLE_TOKEN, useLane } from './lane';

const lane = useLane();

/** Files below DIR whose bytes hold TEXT in UTF-8 or UTF-16 (little-endian), as WebKit's stores keep strings. */
function filesHolding(dir: string, text: string): string[] {
  const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  const hits: string[] = [];
  const walk = (d: string) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      const st = statSync(p);
      if (st.isDirectory()) walk(p);
      else if (st.isFile() && needles.some((n) => readFileSync(p).includes(n))) hits.push(p);
    }
  };
  if (existsSync(dir)) walk(dir);
  return hits;
}

it('shows the workspace, sends the bearer, and keeps the token in the credential store only', async () => {
  const app = await lane.start();
  await app.find({ role: 'button', name: 'Sign in with Lyrvan' });
  // A driven start keeps its single-instance socket to itself.
  const runtime = app.env.XDG_RUNTIME_DIR!;
  expect(existsSync(join(runtime, 'io.lyrvan.desktop', 'instance.sock'))).toBe(false);
  expect(readdirSync(runtime).filter((n) => n.startsWith('io.lyrvan.desktop-automation-'))).toHaveLength(1);

  await app.connectWithToken();
  expect(await app.text('.plx-tb-org')).not.toBe('');
  const me = app.service.log.filter('GET', '/api/mobile/me');
  expect(me.length).toBeGreaterThan(0);
  expect(me.every((e) => e.headers.authorization === `Bearer ${SAMPLE_TOKEN}`)).toBe(true);
  expect(app.secret('lyrvan.tok.access')).toBe(SAMPLE_TOKEN);

  await app.close();
  expect(readdirSync(runtime).filter((n) => n.startsWith('io.lyrvan.desktop-automation-'))).toEqual([]);
  // The page's storage is on disk once the program has ended: the API base it
  // keeps there is found, the token is not.
  const storage = join(app.dataDir, 'webview');
  expect(filesHolding(storage, app.service.url).length).toBeGreaterThan(0);
  expect(filesHolding(storage, SAMPLE_TOKEN)).toEqual([]);
  expect(filesHolding(storage, 'lyrvan.tok')).toEqual([]);
});
