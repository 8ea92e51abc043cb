// The numbers shown before numbered items: one counter per depth, restarted
// by any block that is not a numbered item and, for deeper levels, by each
// shallower item that comes between.
import type { Block } from './note-document';

/** The display number of each block; 0 for blocks that are not numbered items. */
export function listNumbers(blocks: readonly Block[]): number[] {
  const counters: number[] = [];
  return blocks.map((block) => {
    if (block.type !== 'numbered') {
      counters.length = 0;
      return 0;
    }
    const depth = Math.max(0, Math.floor(block.depth ?? 0));
    counters.length = Math.min(counters.length, depth + 1);
    counters[depth] = (counters[depth] ?? 0) + 1;
    return counters[depth];
  });
}
