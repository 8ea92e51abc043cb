// One entry of an Ask conversation, and what is read off a whole conversation.

import type { ReadonlySignal } from '@preact/signals';
import type { ToolStep } from './ask-stream';
import { citationKey, type AskCitation } from './citations';

export interface AskTurn {
  id: string;
  role: 'user' | 'assistant';
  /** The prompt, or the answer's markdown (empty while it streams: see `drawn`). */
  text: string;
  /**
   * While the answer streams, its markdown as drawn so far. Only the answer's
   * body reads it, so a drawing redraws neither the transcript nor the turn
   * around it; the turn takes the final text in `text` when the stream ends.
   */
  drawn?: ReadonlySignal<string>;
  tools?: ToolStep[];
  citations?: AskCitation[];
  llmId?: string;
  llmLabel?: string;
  /** Unset on turns reopened from the history. */
  toolsCapable?: boolean;
  streaming?: boolean;
  followups?: string[];
}

let turnCounter = 0;

/** "m" + epoch milliseconds in base 36 + a page-wide counter in base 36. */
export function newTurnId(now: number = Date.now()): string {
  return 'm' + now.toString(36) + (turnCounter++).toString(36);
}

/** The sources of every turn, in turn order, one per passage. */
export function conversationSources(turns: readonly AskTurn[]): AskCitation[] {
  const seen = new Set<string>();
  const out: AskCitation[] = [];
  for (const t of turns) {
    for (const c of t.citations ?? []) {
      const key = citationKey(c);
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(c);
    }
  }
  return out;
}

/** The step of a conversation with this id, if it is on screen. */
export function findStep(turns: readonly AskTurn[], id: string): ToolStep | undefined {
  for (const t of turns) {
    const step = t.tools?.find((s) => s.id === id);
    if (step) return step;
  }
  return undefined;
}
