// The content-security policy the program serves, as the engine applies it:
// a connection outside connect-src fails, an inline script runs only when the
// policy carries its hash.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

interface Probe {
  outside: string;
  inside: string;
  violations: Array<{ directive: string; blocked: string }>;
}

it('refuses a connection outside connect-src and an inline script without its hash', async () => {
  const app = await lane.start();
  await app.find({ role: 'button', name: 'Sign in with Lyrvan' });
  const svc = app.service.url;
  // The service under another name: a host the policy does not list, which
  // would reach the same service if the policy let it.
  const outside = svc.replace('127.0.0.1', 'localhost') + '/policy-probe';

  const got = await app.evaluate(
    async (inside: string, out: string): Promise<Probe> => {
      const violations: Probe['violations'] = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push({ directive: e.violatedDirective, blocked: e.blockedURI }));
      const attempt = (url: string) => fetch(url).then((r) => `answered ${r.status}`, (e: unknown) => `failed: ${String(e)}`);
      const result = { outside: await attempt(out), inside: await attempt(inside + '/api/mobile/me'), violations };
      await new Promise((r) => setTimeout(r, 100));
      return result;
    },
    svc,
    outside,
  );
  expect(got.outside).toMatch(/^failed: /);
  expect(got.inside).toBe('answered 401');
  expect(got.violations).toContainEqual({ directive: 'connect-src', blocked: expect.stringMatching(/^http:\/\/localhost:\d+/) });
  expect(app.service.log.count(null, '/policy-probe')).toBe(0);

  // The host page's own inline script runs again when inserted as it is (its
  // hash is in the policy); the same script with one more line does not.
  const ran = await app.evaluate(async () => {
    const own = Array.from(document.querySelectorAll('script:not([src])')).map((s) => s.textContent ?? '').find((t) => t.includes('lyrvan.pallix.theme'));
    if (!own) throw new Error('the host page has no inline theme script');
    const root = document.documentElement;
    const insert = (text: string) => {
      const s = document.createElement('script');
      s.textContent = text;
      document.head.appendChild(s);
    };
    localStorage.setItem('lyrvan.pallix.theme', 'natural');
    root.removeAttribute('data-pallix-theme');
    insert(own);
    const hashed = root.getAttribute('data-pallix-theme');
    root.removeAttribute('data-pallix-theme');
    insert(own + "\ndocument.documentElement.setAttribute('data-unhashed', 'ran');");
    await new Promise((r) => setTimeout(r, 100));
    return { hashed, unhashed: root.getAttribute('data-unhashed'), theme: root.getAttribute('data-pallix-theme') };
  });
  expect(ran).toEqual({ hashed: 'natural', unhashed: null, theme: null });
});
