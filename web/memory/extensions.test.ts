// @vitest-environment jsdom
// Installed apps against the local service: which installations become
// navigation entries, the exchange's listings deciding with them, failures,
// overlapping loads, and the messages an app's frame is told.
import { describe, expect, it } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import { extensionSamples } from '../../tests/fake-service/extension-fixtures.mjs';

const local = useLocalService();
const svc = () => local.svc;
const ORG = 'org_northwind';
const INSTALLS = `/api/orgs/${ORG}/extensions`;
const LISTINGS = '/api/exchange/listings';

type Manifest = { id?: string; slug?: string; name?: string; bundle?: { url?: string } };
const inst = (status: string, manifest: Manifest) => ({ installation: { status }, manifest });
const app = (slug: string, url = `https://apps.example/${slug}/`, extra: Manifest = {}) =>
  inst('enabled', { id: `ext_${slug}`, slug, name: slug.toUpperCase(), bundle: { url }, ...extra });

function serve(installations: unknown[], listed: string[]) {
  const data = extensionSamples('https://apps.example');
  data.listings = listed.map((slug) => ({ id: `lst_${slug}`, slug, name: slug }));
  data.installations[ORG] = installations as never[];
  svc().data.extensions = data;
}

async function page() {
  return local.page(async () => ({
    ext: await import('./extensions'),
    nav: await import('../workspace/navigation'),
    orgs: await import('../foundation/orgs'),
  }));
}

describe('loadInstalledExtensions', () => {
  it('keeps enabled, listed installations with a usable bundle, in the answer’s order', async () => {
    serve(
      [
        app('weather'),
        inst('disabled', { id: 'ext_off', slug: 'off', bundle: { url: 'https://apps.example/off' } }),
        inst('enabled', { id: 'ext_nobundle', slug: 'nobundle', bundle: {} }),
        app('unlisted'),
        inst('enabled', { id: 'plain-id', name: '', bundle: { url: 'https://apps.example/p' } }),
        app('js', 'javascript:alert(1)'),
        app('data', 'data:text/html,x'),
        app('relative', '//cdn.example/app'),
        app('plainhttp', 'http://apps.example/x'),
        app('loop', 'http://127.0.0.1:9/app'),
        app('a/b'),
        app('a?b'),
        app('clock'),
      ],
      ['weather', 'off', 'nobundle', 'plain-id', 'js', 'data', 'relative', 'plainhttp', 'loop', 'a/b', 'a?b', 'clock'],
    );
    const { ext, nav } = await page();
    await ext.loadInstalledExtensions();
    expect(nav.extensionNavItems.value.map((e) => [e.key, e.label, e.icon, e.route])).toEqual([
      ['ext:ext_weather', 'WEATHER', 'apps', '/x/weather'],
      // No slug: the id stands for it; no name: the slug is the label.
      ['ext:plain-id', 'plain-id', 'apps', '/x/plain-id'],
      ['ext:ext_clock', 'CLOCK', 'apps', '/x/clock'],
    ]);
    expect(nav.extensionNavItems.value[0]).toMatchObject({ slug: 'weather', extId: 'ext_weather', bundleUrl: 'https://apps.example/weather/' });
    expect(ext.extensionByKey('ext:ext_clock')?.route).toBe('/x/clock');
    // Both requests go out together, with the organisation in the path.
    expect(svc().log.filter('GET', LISTINGS)[0].query).toContain('surface=ids');
    expect(svc().log.count('GET', INSTALLS)).toBe(1);
  });

  it('admits plain http only on loopback, and only in a loopback build', async () => {
    const { ext } = await page();
    const listed = new Set(['loop', 'lan']);
    const answer = { installations: [app('loop', 'http://127.0.0.1:8788/app/'), app('lan', 'http://192.168.1.2/app/')] };
    expect(ext.keptExtensions(answer, listed, true).map((e) => e.slug)).toEqual(['loop']);
    expect(ext.keptExtensions(answer, listed, false)).toEqual([]);
    expect(ext.safeAppAddress('https://user:pw@apps.example/', true)).toBeNull();
    expect(ext.safeAppAddress(`${location.protocol}//${location.host}/`, false)).toBeNull();
  });

  it.each([
    ['the listings fail', LISTINGS],
    ['the installations fail', INSTALLS],
  ])('leaves no entry when %s', async (_, path) => {
    serve([app('weather')], ['weather']);
    const { ext, nav } = await page();
    nav.extensionNavItems.value = [ext.extensionOf(app('weather'), new Set(['weather']))!];
    svc().switches.respond({ method: 'GET', path, status: 500, body: { error: 'down' } });
    await ext.loadInstalledExtensions();
    expect(nav.extensionNavItems.value).toEqual([]);
  });

  it('asks nothing and empties the list without an organisation', async () => {
    const { ext, nav, orgs } = await page();
    orgs.setActiveOrg('');
    nav.extensionNavItems.value = [ext.extensionOf(app('weather'), new Set(['weather']))!];
    await ext.loadInstalledExtensions();
    expect(nav.extensionNavItems.value).toEqual([]);
    expect(svc().log.count(null, (p) => p.includes('/extensions') || p.startsWith('/api/exchange/'))).toBe(0);
  });

  it('applies only the newest load: a first load answering last changes nothing', async () => {
    serve([], ['weather']);
    const { ext, nav } = await page();
    const hold = svc().switches.hold({ method: 'GET', path: INSTALLS, times: 1 });
    const first = ext.loadInstalledExtensions();
    await hold.arrived(1);
    svc().data.extensions.installations[ORG] = [app('weather')];
    await ext.loadInstalledExtensions();
    expect(nav.extensionNavItems.value.map((e) => e.slug)).toEqual(['weather']);
    // The held answer (no installations) arrives after the newer one.
    svc().data.extensions.installations[ORG] = [];
    hold.release();
    await first;
    expect(nav.extensionNavItems.value.map((e) => e.slug)).toEqual(['weather']);
  });
});

describe('postExtensionContext', () => {
  const posted = (target: { postMessage: (m: unknown, o: string) => void }, ext: { postExtensionContext: (w: Window) => void }) => {
    const out: Array<[unknown, string]> = [];
    target.postMessage = (m, o) => void out.push([m, o]);
    ext.postExtensionContext(target as unknown as Window);
    return out;
  };

  it('posts the organisation, the user and the look, in that order, to any origin', async () => {
    const { ext, orgs } = await page();
    orgs.currentUser.value = { id: 'usr_mira', name: 'Mira Halden', email: 'mira@northwind.example', role: 'owner', initials: 'MH' };
    document.documentElement.setAttribute('data-theme', 'light');
    document.documentElement.style.setProperty('--accent', ' rgb(0, 235, 255) ');
    document.documentElement.style.setProperty('--acc-soft', 'oklch(0.76 0.15 205 / 0.16)');
    const out = posted({ postMessage: () => {} }, ext);
    expect(out).toEqual([
      [{ lyrvan: true, kind: 'lyrvan.org', payload: { id: ORG } }, '*'],
      [{ lyrvan: true, kind: 'lyrvan.identity', payload: { id: 'usr_mira', subject: 'usr_mira', name: 'Mira Halden', email: 'mira@northwind.example', role: 'owner' } }, '*'],
      [{ lyrvan: true, kind: 'lyrvan.theme', payload: { theme: 'light', accent: 'rgb(0, 235, 255)', accentSoft: 'oklch(0.76 0.15 205 / 0.16)' } }, '*'],
    ]);
    document.documentElement.removeAttribute('data-theme');
    document.documentElement.removeAttribute('style');
  });

  it('leaves out the user without an id, says "system" without a theme, and survives a failing post', async () => {
    const { ext, orgs } = await page();
    orgs.setActiveOrg('');
    const out = posted({ postMessage: () => {} }, ext);
    expect(out.map(([m]) => (m as { kind: string }).kind)).toEqual(['lyrvan.theme']);
    expect((out[0][0] as { payload: { theme: string } }).payload.theme).toBe('system');
    const failing = { postMessage: () => { throw new Error('gone'); } };
    expect(() => ext.postExtensionContext(failing as unknown as Window)).not.toThrow();
    expect(() => ext.postExtensionContext(null)).not.toThrow();
  });
});
