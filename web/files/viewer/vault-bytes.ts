// Where the viewer's bytes come from: a vault file read whole, and the
// service's conversion of an Office file to PDF.

import { apiGetRaw, apiUrl, authHeaders } from '../../foundation/api';
import { isDesktopShell } from '../../foundation/bridge';
import { endpoints } from '../../foundation/endpoints';
import { isSafeVaultPath, UnsafeVaultPathError } from '../../foundation/safe-paths';
import type { MountContext } from './viewer-types';

/**
 * The whole file at a vault path; a failed answer rejects with its `ApiError`,
 * a path that is not usable with `UnsafeVaultPathError` before any request.
 */
export async function loadVaultBytes(path: string): Promise<Uint8Array> {
  if (!isSafeVaultPath(path)) throw new UnsafeVaultPathError();
  const res = await apiGetRaw(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}`);
  return new Uint8Array(await res.arrayBuffer());
}

export const CONVERT_PATH = '/api/desktop/convert';

/**
 * PDF bytes of an Office file, converted by the service. In a browser the
 * request goes to the page's own origin with its cookies; inside the desktop
 * shell that origin is the asset scheme, which converts nothing, so it goes to
 * the API base with the usual authorisation headers.
 */
export async function convertOfficeToPdf(ctx: Pick<MountContext, 'path' | 'loadBytes'>): Promise<Uint8Array> {
  if (!isSafeVaultPath(ctx.path)) throw new UnsafeVaultPathError();
  const inShell = isDesktopShell();
  const headers: Record<string, string> = inShell
    ? { ...(await authHeaders()), 'Content-Type': 'application/json' }
    : { 'Content-Type': 'application/json' };
  const res = await fetch(inShell ? apiUrl(CONVERT_PATH) : CONVERT_PATH, {
    method: 'POST',
    credentials: 'include',
    headers,
    body: JSON.stringify({ path: ctx.path }),
  });
  if (!res.ok) throw new Error(`conversion failed (${res.status}) for ${ctx.path}`);
  if ((res.headers.get('Content-Type') ?? '').includes('application/pdf')) {
    return new Uint8Array(await res.arrayBuffer());
  }
  const answer: unknown = await res.json();
  const pdfPath = answer && typeof answer === 'object' ? (answer as { path?: unknown }).path : undefined;
  if (typeof pdfPath === 'string' && pdfPath !== '') return ctx.loadBytes(pdfPath);
  throw new Error(`conversion returned no PDF for ${ctx.path}`);
}
