// @vitest-environment jsdom
import { render } from 'preact';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

// A small vault, answered folder by folder as the service does.
const tree: Record<string, Array<{ path: string; name: string; is_dir: boolean }>> = {
  '': [
    { path: 'notes', name: 'notes', is_dir: true },
    { path: 'projects', name: 'projects', is_dir: true },
    { path: 'memo.md', name: 'memo.md', is_dir: false },
  ],
  notes: [
    { path: 'notes/meeting-notes.md', name: 'meeting-notes.md', is_dir: false },
    { path: 'notes/team/atlas/members.md', name: 'members.md', is_dir: false },
  ],
  projects: [
    { path: 'projects/atlas/mentor-plan.md', name: 'mentor-plan.md', is_dir: false },
    { path: 'projects/beacon/meeting-log.md', name: 'meeting-log.md', is_dir: false },
  ],
};
let releaseVault: () => void = () => {};
const vaultGate = new Promise<void>((r) => (releaseVault = r));

vi.stubGlobal('fetch', async (url: string) => {
  const prefix = new URL(url).searchParams.get('prefix') ?? '';
  await vaultGate;
  return new Response(JSON.stringify({ nodes: tree[prefix] ?? [] }), { status: 200, headers: { 'Content-Type': 'application/json' } });
});

let P: typeof import('./palette');
let V: typeof import('../foundation/vault-index');
let trail: typeof import('../foundation/context-trail');
let open: typeof import('../foundation/open-requests');
let scope: typeof import('../foundation/work-scope');
let stopShortcut: () => void;
const ran: string[] = [];

// The shell's commands, as it registers them.
function shellCommands() {
  const nav = ['Home', 'Search', 'Ask', 'Notes', 'Lists', 'Files', 'Documents', 'Research', 'Meetings', 'Plan', 'Memory', 'Projects', 'Reports', 'Apps'];
  const cmd = (id: string, title: string, group: string) => ({ id, title, kind: 'action' as const, group, run: () => void ran.push(id) });
  return [
    ...nav.map((t) => cmd(`nav:${t.toLowerCase()}`, t, 'Navigate')),
    cmd('act:ask', 'Ask Lyrvan', 'AI'),
    cmd('act:meeting', 'Start a meeting', 'Create'),
    cmd('act:note', 'New note', 'Create'),
    cmd('act:settings', 'Settings', 'App'),
    ...['dark', 'light', 'pastel', 'natural'].map((t) => cmd(`theme:${t}`, `Theme · ${t}`, 'Theme')),
    ...['cyan', 'violet', 'amber', 'lime', 'red'].map((a) => cmd(`accent:${a}`, `Accent · ${a}`, 'Theme')),
  ];
}

const host = document.createElement('div');
const outside = document.createElement('button');

beforeAll(async () => {
  document.body.append(outside, host);
  P = await import('./palette');
  V = await import('../foundation/vault-index');
  trail = await import('../foundation/context-trail');
  open = await import('../foundation/open-requests');
  scope = await import('../foundation/work-scope');
  const { CommandPalette } = await import('./command-palette');
  render(<CommandPalette />, host);
  stopShortcut = P.installPaletteShortcut(window);
});

afterAll(() => stopShortcut());

beforeEach(() => {
  if (P.paletteOpen.peek()) P.closePalette();
  P.paletteCommands.value = [];
  P.registerCommands(shellCommands());
  scope.projectScope.value = '';
  ran.length = 0;
});

const flush = () => new Promise((r) => setTimeout(r, 0));
const input = () => host.querySelector<HTMLInputElement>('.cmdk-input')!;
const titles = () => Array.from(host.querySelectorAll('.cmdk-item-title')).map((e) => e.textContent);
const groups = () => Array.from(host.querySelectorAll('.cmdk-item-group')).map((e) => e.textContent);

async function press(key: string, mods: KeyboardEventInit = {}, target: EventTarget = input()) {
  const ev = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
  target.dispatchEvent(ev);
  await flush();
  return ev;
}

async function type(text: string) {
  input().value = text;
  input().dispatchEvent(new Event('input', { bubbles: true }));
  await flush();
}

async function openP() {
  P.openPalette();
  await flush();
}

async function vaultReady() {
  releaseVault();
  await V.indexVault();
  await flush();
}

describe('opening and closing', () => {
  it('opens with Ctrl+K anywhere, ranks "me", runs the top row with Enter and gives the focus back', async () => {
    outside.focus();
    const ev = await press('k', { ctrlKey: true }, outside);
    expect(ev.defaultPrevented).toBe(true);
    expect(host.querySelector('.cmdk')!.getAttribute('role')).toBe('combobox');
    expect(document.activeElement).toBe(input());
    expect(input().placeholder).toBe('Search your vault or run a command…');
    expect(titles()).toHaveLength(shellCommands().length); // blank query: every command, no search row

    await type('m');
    expect(titles()[0]).toBe('Search everywhere for “m”');
    expect(groups()).not.toContain('Vault · 1');
    expect(groups().some((g) => g!.startsWith('Vault'))).toBe(false); // one character: no files

    await type('me');
    expect(titles().slice(0, 12)).toEqual([
      'Search everywhere for “me”',
      'Memory', // 12.94
      'Meetings', // 12.92
      'Start a meeting', // 10.85
      'Home', // 6.96
      'Documents', // 6.91
      'Theme · dark', // 6.88
      'Theme · light', // 6.87, registered before the equal "Accent · lime"
      'Accent · lime', // 6.87
      'Theme · pastel', // 6.86
      'Theme · natural', // 6.85
      'Accent · amber', // 3.86
    ]);
    expect(host.querySelector('.cmdk-item')!.classList.contains('is-active')).toBe(true);
    expect(host.querySelector('.cmdk-item')!.getAttribute('aria-selected')).toBe('true');

    await press('Enter');
    expect(P.paletteOpen.value).toBe(false);
    expect(host.querySelector('.cmdk')).toBeNull();
    expect(location.hash).toBe('#/search?q=me');
    expect(document.activeElement).toBe(outside);
  });

  it('toggles with Cmd+K, closes with Escape and on the backdrop, not on the box', async () => {
    outside.focus();
    await press('K', { metaKey: true }, outside);
    expect(P.paletteOpen.value).toBe(true);
    await press('k', { ctrlKey: true });
    expect(P.paletteOpen.value).toBe(false);
    await openP();
    (host.querySelector('.cmdk') as HTMLElement).click();
    expect(P.paletteOpen.value).toBe(true);
    (host.querySelector('.cmdk-backdrop') as HTMLElement).click();
    expect(P.paletteOpen.value).toBe(false);
    await openP();
    const esc = await press('Escape');
    expect(esc.defaultPrevented).toBe(true);
    expect(P.paletteOpen.value).toBe(false);
    expect(document.activeElement).toBe(outside);
  });

  it('says the vault is indexing while the crawl runs and nothing matches, then that nothing matches', async () => {
    await openP();
    await type('zzzz');
    expect(titles()).toEqual(['Search everywhere for “zzzz”']);
    P.paletteCommands.value = [];
    await openP();
    expect(host.querySelector('.cmdk-empty')!.textContent).toBe(V.vaultIndexing.value ? 'Indexing your vault…' : 'No matching commands or files');
    await vaultReady();
    expect(host.querySelector('.cmdk-empty')!.textContent).toBe('No matching commands or files');
  });
});

describe('rows and keys', () => {
  it('lists vault files after the commands, with their folder, and opens a chosen one', async () => {
    await vaultReady();
    await openP();
    await type('mem');
    expect(titles()).toEqual(['Search everywhere for “mem”', 'Memory', 'memo.md', 'members.md']);
    expect(groups().slice(2)).toEqual(['Vault · 2', 'Vault']);
    const folders = Array.from(host.querySelectorAll('.cmdk-item-folder')).map((e) => e.textContent);
    expect(folders).toEqual(['', 'notes/team/atlas']);
    expect(host.querySelectorAll('.cmdk-item')[2].classList.contains('is-first-file')).toBe(true);

    await press('ArrowDown');
    await press('ArrowDown', {});
    await press('n', { ctrlKey: true });
    await press('ArrowDown'); // stops at the last row
    expect(P.paletteActive.value).toBe(3);
    await press('p', { ctrlKey: true });
    expect(P.paletteActive.value).toBe(2);
    await press('Enter');
    expect(open.openRequest.value?.path).toBe('memo.md');
    expect(trail.contextTrail.value[0]).toMatchObject({ path: 'memo.md', via: 'search', label: 'memo.md' });
  });

  it('offers only files of the focused project', async () => {
    await vaultReady();
    scope.projectScope.value = 'atlas';
    await openP();
    await type('m');
    await type('me');
    const files = P.paletteRows.value.filter((r) => r.type === 'file').map((r) => (r.type === 'file' ? r.file.path : ''));
    expect(files).toEqual(['notes/team/atlas/members.md', 'projects/atlas/mentor-plan.md']);
  });

  it('runs a command with Enter after moving to it, and hovering highlights a row', async () => {
    await openP();
    await type('new');
    await press('ArrowDown');
    await press('Enter');
    expect(ran).toEqual(['act:note']);
    await openP();
    await type('theme');
    host.querySelectorAll('.cmdk-item')[3].dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    (host.querySelectorAll('.cmdk-item')[3] as HTMLElement).dispatchEvent(new MouseEvent('mouseenter'));
    await flush();
    expect(P.paletteActive.value).toBe(3);
    (host.querySelectorAll('.cmdk-item')[3] as HTMLElement).click();
    expect(ran).toEqual(['act:note', 'theme:pastel']);
  });

  it('opens a crumb for a command with children, filters it, and leaves it with Backspace', async () => {
    let calls = 0;
    P.registerCommands([
      {
        id: 'accent', title: 'Accent…', kind: 'action', group: 'Theme', run: () => {},
        children: () => (calls++, ['cyan', 'violet', 'red'].map((a) => ({ id: `pick:${a}`, title: a, kind: 'action' as const, group: 'Accent', run: () => void ran.push(a) }))),
      },
    ]);
    await openP();
    await type('accent…');
    await press('ArrowDown');
    await press('Enter');
    expect(P.paletteOpen.value).toBe(true);
    expect(host.querySelector('.cmdk-crumb')!.textContent).toBe('Accent…');
    expect(input().placeholder).toBe('Filter…');
    expect(input().value).toBe('');
    await type('re');
    expect(titles()).toEqual(['red']); // no search row, no files inside a crumb
    expect(calls).toBe(1); // the sub-list is built when the crumb opens, not per keystroke
    const bs = await press('Backspace');
    expect(bs.defaultPrevented).toBe(false); // the query is not empty yet
    await type('');
    await press('Backspace');
    expect(host.querySelector('.cmdk-crumb')).toBeNull();
    const again = await press('Backspace');
    expect(again.defaultPrevented).toBe(false); // no crumb left: nothing special
  });
});

describe('registry', () => {
  it('replaces a known id in place, appends new ids, and removes nothing', () => {
    P.paletteCommands.value = [];
    const c = (id: string, title: string) => ({ id, title, kind: 'nav' as const, group: 'Navigate', run() {} });
    P.registerCommands([c('a', 'A'), c('b', 'B')]);
    P.registerCommands([c('c', 'C'), c('a', 'A2')]);
    P.registerCommands([c('b', 'B2')]);
    expect(P.paletteCommands.value.map((x) => `${x.id}=${x.title}`)).toEqual(['a=A2', 'b=B2', 'c=C']);
  });

  it.each([
    ['memo.md', ''],
    ['/notes//a.md', 'notes'],
    ['a/b/c/d.md', 'a/b/c'],
    [`${'x'.repeat(30)}/${'y'.repeat(20)}/f.md`, '…' + `${'x'.repeat(30)}/${'y'.repeat(20)}`.slice(-41)],
  ])('shows the folder of %j as %j', (path, hint) => {
    expect(P.folderHint(path)).toBe(hint);
    expect(P.folderHint(path).length).toBeLessThanOrEqual(42);
  });
});
