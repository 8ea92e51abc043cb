// The page's own flat index of the vault's files, built once per page by a
// breadth-first walk of the folder tree (the service lists one folder at a
// time), published in steps so search results appear before the walk ends.
// Bounded at 800 folder requests and, checked between folders, 4000 files.

import { signal } from '@preact/signals';
import { apiGet, type ApiOptions } from './api';
import { orgQuery } from './active-org';
import { endpoints } from './endpoints';
import { registerModuleReset } from './module-reset';

/** An entry of a vault folder listing. */
export interface VaultNode {
  path: string;
  name: string;
  is_dir: boolean;
  size?: number;
}

export const INDEX_FILE_LIMIT = 4000;
export const INDEX_REQUEST_LIMIT = 800;
export const INDEX_PUBLISH_EVERY = 8;
export const SEARCH_RESULT_LIMIT = 300;

/** Files found so far, in the order the walk met them. */
export const vaultFiles = signal<VaultNode[]>([]);
/** True while the walk runs. */
export const vaultIndexing = signal<boolean>(false);

let walk: Promise<void> | null = null;
// Each walk's own flag; a reset raises it so the walk sends no further listing.
let walkStopped = { stopped: false };
// Lower-case name and path of every indexed file, aligned with `vaultFiles`,
// rebuilt only when the published list changes.
let haystack: { files: VaultNode[]; keys: string[] } = { files: [], keys: [] };

/** The address of one vault folder's listing ("" for the top). */
export function vaultTreeUrl(prefix: string): string {
  return `${endpoints.vaultTree}?prefix=${encodeURIComponent(prefix)}${orgQuery()}`;
}

/** The address of one vault file, for reading and writing it in the active organisation. */
export function vaultFileUrl(path: string): string {
  return `${endpoints.vaultFile}?path=${encodeURIComponent(path)}${orgQuery()}`;
}

/** The checked entries of a listing answer, in the service's order; null when it holds no node list. */
export function vaultNodesOf(answer: unknown): VaultNode[] | null {
  const list = answer && typeof answer === 'object' ? (answer as { nodes?: unknown }).nodes : undefined;
  if (!Array.isArray(list)) return null;
  const nodes: VaultNode[] = [];
  for (const raw of list) {
    const node = asNode(raw);
    if (node) nodes.push(node);
  }
  return nodes;
}

/**
 * The checked entries directly inside a vault folder ("" for the top), in the
 * service's order. Throws when the listing fails or its answer holds no node
 * list; each caller decides what a failed folder means to it.
 */
export async function listVaultFolder(prefix: string, options?: ApiOptions): Promise<VaultNode[]> {
  const nodes = vaultNodesOf(await apiGet<unknown>(vaultTreeUrl(prefix), options));
  if (!nodes) throw new Error('vault listing without nodes');
  return nodes;
}

function asNode(v: unknown): VaultNode | null {
  if (!v || typeof v !== 'object') return null;
  const n = v as Partial<VaultNode>;
  if (typeof n.path !== 'string' || !n.path) return null;
  const name = typeof n.name === 'string' && n.name ? n.name : n.path.slice(n.path.lastIndexOf('/') + 1);
  const node: VaultNode = { path: n.path, name, is_dir: n.is_dir === true };
  if (typeof n.size === 'number') node.size = n.size;
  return node;
}

async function runWalk(stop: { stopped: boolean }): Promise<void> {
  vaultIndexing.value = true;
  try {
    const files: VaultNode[] = [];
    const queue: string[] = [''];
    const queued = new Set<string>(queue);
    let head = 0;
    let requests = 0;
    while (head < queue.length && files.length < INDEX_FILE_LIMIT && requests < INDEX_REQUEST_LIMIT) {
      if (stop.stopped) return;
      const prefix = queue[head++];
      requests++;
      // A folder that cannot be read counts as empty.
      const listed = await listVaultFolder(prefix).catch((): VaultNode[] => []);
      if (stop.stopped) return;
      for (const node of listed) {
        if (node.is_dir) {
          // A listing that names a folder twice (or the folder itself) must not loop the walk.
          if (!queued.has(node.path)) {
            queued.add(node.path);
            queue.push(node.path);
          }
        } else {
          files.push(node);
        }
      }
      if (requests % INDEX_PUBLISH_EVERY === 0) vaultFiles.value = files.slice();
    }
    vaultFiles.value = files;
  } finally {
    vaultIndexing.value = false;
  }
}

/** Builds the index the first time it is called in the page; later calls return at once. */
export function indexVault(): Promise<void> {
  if (walk) return Promise.resolve();
  walkStopped = { stopped: false };
  walk = runWalk(walkStopped).catch(() => {});
  return walk;
}

registerModuleReset(() => {
  walkStopped.stopped = true;
  walk = null;
  vaultFiles.value = [];
  vaultIndexing.value = false;
});

function keysOf(files: VaultNode[]): string[] {
  if (haystack.files !== files) haystack = { files, keys: files.map((f) => `${f.name}\u0000${f.path}`.toLowerCase()) };
  return haystack.keys;
}

/** Indexed files whose name or path holds the trimmed query (case ignored), in index order, at most 300. */
export function searchVaultFiles(query: string): VaultNode[] {
  const q = (query ?? '').trim().toLowerCase();
  if (!q) return [];
  const files = vaultFiles.value;
  const keys = keysOf(files);
  const out: VaultNode[] = [];
  for (let i = 0; i < keys.length && out.length < SEARCH_RESULT_LIMIT; i++) {
    if (keys[i].includes(q)) out.push(files[i]);
  }
  return out;
}

/** True when `path` is one of `gone` or lies in a folder of `gone`. */
function isGone(path: string, gone: readonly string[]): boolean {
  const p = path.replace(/^\/+|\/+$/g, '');
  return gone.some((g) => p === g || p.startsWith(g + '/'));
}

/**
 * Drops deleted paths (a file, or a folder with everything in it) from the
 * index, which is never walked again and would keep listing them. A walk
 * still running is cleaned again when it ends.
 */
export function forgetVaultPaths(paths: readonly string[]): void {
  const gone = paths.map((p) => p.replace(/^\/+|\/+$/g, '')).filter(Boolean);
  if (gone.length === 0) return;
  const drop = () => {
    const files = vaultFiles.peek();
    const kept = files.filter((f) => !isGone(f.path, gone));
    if (kept.length !== files.length) vaultFiles.value = kept;
  };
  drop();
  if (vaultIndexing.peek() && walk) void walk.then(drop);
}
