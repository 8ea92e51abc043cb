// The workspace shell's pieces for the browser tests, reached through the
// probe entry of the test build (see probe.ts). Until the page root mounts
// them itself, a test mounts them here into the running page.
import { render } from 'preact';
import { initTheme, setAccent, setTheme } from '../../web/workspace/theme';
import { BootSplash } from '../../web/workspace/boot-splash';
import { CommandPalette } from '../../web/workspace/command-palette';
import { installPaletteShortcut, paletteRows, registerCommands, type PaletteCommand } from '../../web/workspace/palette';
import { loadGrantedScopes, navItems } from '../../web/workspace/navigation';
import { resolveRoute } from '../../web/workspace/routes';
import { currentRoute, navigate } from '../../web/foundation/routing';
import { vaultFiles, vaultIndexing } from '../../web/foundation/vault-index';

export { initTheme, setAccent, setTheme, loadGrantedScopes, navigate };

/** Shows the start-up splash in place of the page's view. */
export function showBootSplash(): void {
  render(<BootSplash />, document.getElementById('app')!);
}

export function navKeys(): string[] {
  return navItems.value.map((i) => i.key);
}

/** Goes to a route and answers what the page then shows. */
export async function showRoute(route: string): Promise<{ key: string; label: string | null }> {
  navigate(route);
  for (let i = 0; i < 100 && currentRoute.value !== route; i++) await new Promise((r) => setTimeout(r, 10));
  return shownSurface();
}

/**
 * The navigation key and the label of the surface the current route shows;
 * a surface whose code is still loading is waited for.
 */
export async function shownSurface(): Promise<{ key: string; label: string | null }> {
  const { key, surface: Surface } = resolveRoute(currentRoute.value);
  const host = document.createElement('div');
  render(<Surface />, host);
  for (let i = 0; i < 600 && host.querySelector('[data-surface-loading]'); i++) await new Promise((r) => setTimeout(r, 50));
  const label =
    host.querySelector('[data-surface-placeholder]')?.getAttribute('data-surface-placeholder') ??
    host.querySelector('[data-surface]')?.getAttribute('data-surface') ??
    null;
  render(null, host);
  return { key, label };
}

/** The palette with the shell's commands, mounted above the page. */
export function mountPalette(): void {
  const nav = navItems.value;
  const go = (route: string) => () => navigate(route);
  const cmd = (id: string, title: string, group: string, run: () => void): PaletteCommand => ({ id, title, kind: 'action', group, run });
  registerCommands([
    ...nav.map((n) => ({ ...cmd(`nav:${n.key}`, n.label, n.key.startsWith('ext:') ? 'Apps' : 'Navigate', go(n.route)), kind: 'nav' as const })),
    cmd('act:ask', 'Ask Lyrvan', 'AI', go('/ask')),
    cmd('act:meeting', 'Start a meeting', 'Create', go('/meetings')),
    cmd('act:note', 'New note', 'Create', go('/notes')),
    cmd('act:settings', 'Settings', 'App', go('/settings')),
    ...(['dark', 'light', 'pastel', 'natural'] as const).map((t) => cmd(`theme:${t}`, `Theme · ${t}`, 'Theme', () => setTheme(t))),
    ...(['cyan', 'violet', 'amber', 'lime', 'red'] as const).map((a) => cmd(`accent:${a}`, `Accent · ${a}`, 'Theme', () => setAccent(a))),
  ]);
  // The signed-in page's workspace already shows the palette and listens for its keys.
  if (document.querySelector('.plx-shell')) return;
  const host = document.createElement('div');
  host.id = 'palette-host';
  document.body.appendChild(host);
  render(<CommandPalette />, host);
  installPaletteShortcut(window);
}

/** Whether the page's vault crawl has ended, having found files. */
export function vaultIndexed(): boolean {
  return !vaultIndexing.value && vaultFiles.value.length > 0;
}

export function paletteRowTypes(): string[] {
  return paletteRows.value.map((r) => r.type);
}

export { setTextSize } from '../../web/workspace/text-size';
