// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hydrateVaultLinks, vaultPathOf } from './vault-links';
import { renderVaultMarkdown } from './markdown';

let made: string[];
let revoked: string[];

beforeEach(() => {
  made = [];
  revoked = [];
  localStorage.setItem('lyrvan.active.org', 'org a');
  vi.stubGlobal('URL', Object.assign(class extends URL {}, {
    createObjectURL: () => {
      const u = `blob:test/${made.length + 1}`;
      made.push(u);
      return u;
    },
    revokeObjectURL: (u: string) => void revoked.push(u),
  }));
  location.hash = '';
});
afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

function serve(files: Record<string, string>) {
  const fetch = vi.fn(async (url: string) => {
    const q = new URL(url).searchParams;
    const body = files[q.get('path') ?? ''];
    return body === undefined ? new Response('no file', { status: 404 }) : new Response(body);
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

const settle = () => new Promise((r) => setTimeout(r, 20));

describe('vaultPathOf', () => {
  it.each([
    ['vault://notes/My%20Plan.md', 'notes/My Plan.md'],
    ['vault://notes/caf%C3%A9.md', 'notes/café.md'],
    ['vault://notes/50% done.md', 'notes/50% done.md'],
    ['vault://plain/path.md', 'plain/path.md'],
  ])('%s is %s', (address, path) => {
    expect(vaultPathOf(address)).toBe(path);
  });
});

describe('hydrateVaultLinks', () => {
  it('loads vault images as object URLs, marks missing ones and releases the URLs on clean-up', async () => {
    const fetch = serve({ 'img/chart one.png': 'PNG' });
    const div = document.createElement('div');
    div.innerHTML = renderVaultMarkdown('![a](<vault://img/chart one.png>) ![b](vault://img/gone.png) ![c](https://x.test/c.png)');
    const cleanup = hydrateVaultLinks(div);
    await settle();
    const [a, b, c] = [...div.querySelectorAll('img')];
    expect(a.getAttribute('src')).toBe('blob:test/1');
    expect(b.getAttribute('alt')).toBe('⚠ img/gone.png');
    expect(c.getAttribute('src')).toBe('https://x.test/c.png');
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(fetch.mock.calls[0][0]).toMatch(/\/api\/mobile\/vault\/file\?path=img%2Fchart%20one\.png&org=org%20a$/);
    cleanup();
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('releases an image that arrives after the clean-up at once', async () => {
    let release: (() => void) | undefined;
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((ok) => (release = () => ok(new Response('x'))))));
    const div = document.createElement('div');
    div.innerHTML = '<img src="vault://late.png">';
    const cleanup = hydrateVaultLinks(div);
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    cleanup();
    release!();
    await settle();
    expect(made).toEqual(['blob:test/1']);
    expect(revoked).toEqual(['blob:test/1']);
    expect(div.querySelector('img')!.getAttribute('src')).toBe('vault://late.png');
  });

  it('opens vault links in Files without leaving the page, until cleaned up', async () => {
    serve({});
    const div = document.createElement('div');
    div.innerHTML = renderVaultMarkdown('[the **plan**](vault://notes/Q3%20plan.md) [web](https://x.test/)');
    document.body.append(div);
    const outside = vi.fn();
    document.body.addEventListener('click', outside);
    const cleanup = hydrateVaultLinks(div);

    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    div.querySelector('strong')!.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(location.hash).toBe('#/files?path=notes%2FQ3%20plan.md');
    expect(outside).not.toHaveBeenCalled();

    const web = new MouseEvent('click', { bubbles: true, cancelable: true });
    div.querySelectorAll('a')[1].dispatchEvent(web);
    expect(web.defaultPrevented).toBe(false);

    cleanup();
    location.hash = '';
    const after = new MouseEvent('click', { bubbles: true, cancelable: true });
    div.querySelector('a')!.dispatchEvent(after);
    expect(after.defaultPrevented).toBe(false);
    expect(location.hash).toBe('');
    div.remove();
  });
});
