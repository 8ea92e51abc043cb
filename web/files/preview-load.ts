// Loading what the preview shows. Text is decoded as it streams in and the
// download is cancelled once the preview has its characters, so a large file
// is not fetched whole to show its start. Images become object URLs that the
// caller revokes.

import { apiGetRaw } from '../foundation/api';
import { vaultFileUrl } from '../foundation/vault-index';
import { PREVIEW_CHARS, extensionOf, nameOf, previewText } from './files-model';

export { vaultFileUrl };

/** The first `limit` characters of a body, read as UTF-8; the rest of the stream is cancelled. */
export async function readTextStart(res: Response, limit = PREVIEW_CHARS): Promise<string> {
  if (!res.body) return previewText((await res.text()).slice(0, limit + 1));
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      text += decoder.decode();
      break;
    }
    text += decoder.decode(value, { stream: true });
    if (text.length >= limit) {
      await reader.cancel().catch(() => {});
      break;
    }
  }
  return previewText(text);
}

export async function loadPreviewText(path: string, signal: AbortSignal): Promise<string> {
  return readTextStart(await apiGetRaw(vaultFileUrl(path), { signal }));
}

const IMAGE_TYPES: Record<string, string> = {
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif',
  webp: 'image/webp', svg: 'image/svg+xml', bmp: 'image/bmp',
};

/**
 * An object URL of an image. A body the service labels with no image type
 * (octet-stream, say) is relabelled by the file's extension, so an SVG still
 * draws.
 */
export async function loadPreviewImage(path: string, signal: AbortSignal): Promise<string> {
  const res = await apiGetRaw(vaultFileUrl(path), { signal });
  let blob = await res.blob();
  const wanted = IMAGE_TYPES[extensionOf(nameOf(path))];
  if (wanted && !blob.type.startsWith('image/')) blob = new Blob([blob], { type: wanted });
  return URL.createObjectURL(blob);
}
