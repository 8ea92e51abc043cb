// A text handed to the browser as a downloaded file: a blob, a temporary
// object address and a link clicked once. The address is released a little
// after the click (the browser reads it after the click returns); addresses
// still waiting are released when the module state is reset.
import { registerModuleReset } from './module-reset';

const pending = new Map<ReturnType<typeof setTimeout>, string>();
registerModuleReset(() => {
  for (const [timer, url] of pending) {
    clearTimeout(timer);
    URL.revokeObjectURL(url);
  }
  pending.clear();
});

/**
 * Downloads TEXT as a file named NAME of TYPE, its address released after
 * RELEASE_MS. True when the browser was given the file; false when making the
 * file, its address or the link failed (nothing is left behind then).
 */
export function downloadText(name: string, text: string, releaseMs: number, type = 'text/markdown;charset=utf-8'): boolean {
  let url: string | null = null;
  try {
    url = URL.createObjectURL(new Blob([text], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.append(link);
    try {
      link.click();
    } finally {
      link.remove();
    }
  } catch {
    if (url) URL.revokeObjectURL(url);
    return false;
  }
  const made = url;
  const timer = setTimeout(() => {
    pending.delete(timer);
    URL.revokeObjectURL(made);
  }, releaseMs);
  pending.set(timer, made);
  return true;
}
