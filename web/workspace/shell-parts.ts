// Pieces of the workspace frame that come from the surfaces above this layer:
// the document viewer's canvas beside the surface, the floating send-to-plan
// bar, and the loader of installed marketplace apps. The page root hands them
// in; until then the frame simply goes without them.
import { signal } from '@preact/signals';
import type { ComponentType } from 'preact';

export interface ShellParts {
  /** Drawn once, to the right of the surface area. */
  viewerCanvas?: ComponentType<Record<string, never>>;
  /** Mounted once above every surface. */
  selectionBar?: ComponentType<Record<string, never>>;
  /** Fills the navigation's extension entries; called once when the shell mounts. */
  loadInstalledExtensions?: () => unknown;
}

export const shellParts = signal<Readonly<ShellParts>>({});

/** Later registrations replace earlier ones part by part. */
export function registerShellParts(parts: ShellParts): void {
  shellParts.value = { ...shellParts.value, ...parts };
}
