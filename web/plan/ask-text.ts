// The page's prompt dialog behind one door, so a test can answer it.

/** The text typed into the window's prompt, or null when it was cancelled. */
export function askText(message: string, initial?: string): string | null {
  return window.prompt(message, initial ?? '');
}
