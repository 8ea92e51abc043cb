// Saving data as a file through a temporary object address: a link with the
// file name as its download name is clicked, and the address is revoked a
// while later (at once, when the click fails), so no address outlives its use.

import { registerModuleReset } from './module-reset';

const pending = new Map<ReturnType<typeof setTimeout>, string>();

registerModuleReset(() => {
  for (const [timer, url] of pending) {
    clearTimeout(timer);
    URL.revokeObjectURL(url);
  }
  pending.clear();
});

export function downloadFile(fileName: string, data: BlobPart, type: string, revokeAfterMs: number): void {
  const url = URL.createObjectURL(new Blob([data], { type }));
  try {
    const a = document.createElement('a');
    a.href = url;
    a.download = fileName;
    a.style.display = 'none';
    document.body.appendChild(a);
    try {
      a.click();
    } finally {
      a.remove();
    }
  } catch (err) {
    URL.revokeObjectURL(url);
    throw err;
  }
  const timer = setTimeout(() => {
    pending.delete(timer);
    URL.revokeObjectURL(url);
  }, revokeAfterMs);
  pending.set(timer, url);
}

/**
 * Downloads TEXT as a file named NAME of TYPE, its address released after
 * RELEASE_MS. True when the browser was given the file; false when making the
 * file, its address or the link failed (nothing is left behind then).
 */
export function downloadText(name: string, text: string, releaseMs: number, type = 'text/markdown;charset=utf-8'): boolean {
  try {
    downloadFile(name, text, type, releaseMs);
    return true;
  } catch {
    return false;
  }
}
