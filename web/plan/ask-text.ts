// The plan's one way of asking the user for a line of text: the browser's
// prompt. A prompt the page may not show (a sandbox, a blocked dialog) counts
// as cancelled.

/** The typed answer as it stands, or null when the prompt was cancelled or could not be shown. */
export function askText(message: string, initial?: string): string | null {
  try {
    const answer: unknown = initial === undefined ? window.prompt(message) : window.prompt(message, initial);
    return typeof answer === 'string' ? answer : null;
  } catch {
    return null;
  }
}
