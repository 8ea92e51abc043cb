// The loader of the frame's on-demand parts (shell-extras.tsx): the open
// menus, the tab row and the situation drawer load when one of them is first
// shown, or ahead once the workspace is idle.
import { lazyModule } from './lazy-surface';

const extras = lazyModule('workspace menus', () => import('./shell-extras'));

export const preloadShellExtras = extras.preload;

/** The on-demand parts when their code is here (read in render, so it draws again); else starts loading it. */
export function extrasNow(): typeof import('./shell-extras') | null {
  const parts = extras.loaded.value;
  if (!parts) void extras.preload();
  return parts;
}
