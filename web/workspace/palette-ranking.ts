// Fuzzy ranking of palette commands: a greedy subsequence match that rewards
// runs of consecutive characters and word starts, with a small penalty per
// character of the text so that shorter titles win ties.

export interface Rankable {
  title: string;
  aliases?: string[];
}

/** The score of `query` against `text`, or -1 when the query is no subsequence of it. */
export function fuzzyScore(query: string, text: string): number {
  if (query.length === 0) return 0;
  const q = query.toLowerCase();
  const t = text.toLowerCase();
  let qi = 0;
  let score = 0;
  let run = 0;
  let last = -1;
  for (let i = 0; i < t.length && qi < q.length; i++) {
    if (t[i] === q[qi]) {
      run += 1;
      score += 1 + run;
      if (last === i - 1) score += 2;
      if (i === 0 || t[i - 1] === ' ') score += 4;
      last = i;
      qi += 1;
    } else {
      run = 0;
    }
  }
  if (qi < q.length) return -1;
  return score - 0.01 * text.length;
}

export interface Ranked<T> {
  command: T;
  score: number;
}

/**
 * Commands that match `query`, best first; equal scores keep registry order.
 * A blank query gives every command with score 0.
 */
export function rankCommands<T extends Rankable>(query: string, commands: readonly T[]): Ranked<T>[] {
  if (query.trim() === '') return commands.map((command) => ({ command, score: 0 }));
  const hits: Ranked<T>[] = [];
  for (const command of commands) {
    let best = fuzzyScore(query, command.title);
    for (const alias of command.aliases ?? []) best = Math.max(best, fuzzyScore(query, alias));
    if (best >= 0) hits.push({ command, score: best });
  }
  // Array.prototype.sort is stable, so equal scores stay in registry order.
  return hits.sort((a, b) => b.score - a.score);
}
