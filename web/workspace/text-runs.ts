// A sentence as runs of text with a tone each, so views draw numbers and
// clauses in their colours while every part stays plain text.
export type RunTone = 'acc' | 'danger' | 'strong' | 'strong-danger';

export interface TextRun {
  text: string;
  tone?: RunTone;
}

export function runsText(runs: readonly TextRun[]): string {
  return runs.map((r) => r.text).join('');
}

/** "s" unless the count is one. */
export const plural = (n: number) => (n === 1 ? '' : 's');
