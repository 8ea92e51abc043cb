// Makes the vault addresses of rendered markdown work in HTML already in the
// document (from `renderVaultMarkdown` or the note editor): "vault://" images
// are loaded from the vault as object URLs, "vault://" links open the Files
// surface instead of navigating. The clean-up undoes both and releases every
// object URL, including those of images that arrive after it ran.

import { apiGetObjectUrl } from './api';
import { orgQuery } from './active-org';
import { openInFiles } from './created-files';
import { endpoints } from './endpoints';

export const VAULT_SCHEME = 'vault://';

/**
 * The vault path of a "vault://" address. Markdown writes addresses
 * percent-encoded ("My%20Plan.md"); an address typed without encoding (or
 * with a "%" that is not an escape) is taken as it stands.
 */
export function vaultPathOf(address: string): string {
  const rest = address.slice(VAULT_SCHEME.length);
  try {
    return decodeURIComponent(rest);
  } catch {
    return rest;
  }
}

export function hydrateVaultLinks(container: HTMLElement): () => void {
  const urls: string[] = [];
  let cleaned = false;

  for (const img of Array.from(container.querySelectorAll('img'))) {
    const src = img.getAttribute('src') ?? '';
    if (!src.startsWith(VAULT_SCHEME)) continue;
    const path = vaultPathOf(src);
    apiGetObjectUrl(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}${orgQuery()}`).then(
      (url) => {
        if (cleaned) {
          URL.revokeObjectURL(url); // the content was replaced meanwhile
          return;
        }
        urls.push(url);
        img.src = url;
      },
      () => {
        if (!cleaned) img.alt = '⚠ ' + path;
      },
    );
  }

  const onClick = (e: MouseEvent) => {
    const target = e.target instanceof Element ? e.target : (e.target as Node | null)?.parentElement ?? null;
    const link = target?.closest('a');
    if (!link || !container.contains(link)) return;
    const href = link.getAttribute('href') ?? '';
    if (!href.startsWith(VAULT_SCHEME)) return;
    e.preventDefault();
    e.stopPropagation();
    openInFiles(vaultPathOf(href));
  };
  container.addEventListener('click', onClick);

  return () => {
    if (cleaned) return;
    cleaned = true;
    container.removeEventListener('click', onClick);
    for (const url of urls.splice(0)) URL.revokeObjectURL(url);
  };
}
