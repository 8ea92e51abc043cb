// The words of an assistant turn: the tool steps' header and rows, and the
// follow-up prompts offered once the answer ends.

import type { ToolStep } from './ask-stream';
import { sourceTitle } from './citations';
import type { AskTurn } from './turns';

const plural = (n: number, one: string, many: string) => `${n}${n === 1 ? one : many}`;

/** The header of the steps: the running step's summary, or the count and the tally. */
export function toolStepsLabel(steps: readonly ToolStep[]): string {
  const running = steps.find((s) => s.running);
  if (running) return running.summary || 'Working…';
  let searched = 0;
  let read = 0;
  let listed = 0;
  for (const s of steps) {
    if (s.tool === 'search_vault') searched++;
    else if (s.tool === 'read_vault_file') read++;
    else if (s.tool === 'list_vault_dir') listed++;
  }
  const tally: string[] = [];
  if (searched) tally.push(`searched ${searched}×`);
  if (read) tally.push(`read ${read}`);
  if (listed) tally.push(`listed ${listed}`);
  return `${plural(steps.length, ' step', ' steps')} · ${tally.length ? tally.join(' · ') : 'used vault tools'}`;
}

/** " · n result(s)" when the count is above zero. */
export function stepCountText(step: ToolStep): string {
  return typeof step.count === 'number' && step.count > 0 ? ` · ${plural(step.count, ' result', ' results')}` : '';
}

function valueText(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  try {
    return JSON.stringify(v) ?? '';
  } catch {
    return '';
  }
}

const DETAIL_KEYS = ['query', 'path', 'dir', 'q'] as const;

/** A step's arguments as shown: a text's first 120 characters, or the known keys of an object. */
export function stepDetailText(detail: unknown): string {
  if (typeof detail === 'string') return detail.slice(0, 120);
  if (!detail || typeof detail !== 'object') return '';
  const o = detail as Record<string, unknown>;
  const parts: string[] = [];
  for (const k of DETAIL_KEYS) {
    const v = o[k];
    if (v === undefined || v === null || v === '') continue;
    parts.push(`${k}: ${valueText(v).slice(0, 80)}`);
  }
  return parts.join('  ');
}

/** Up to four prompts that follow on from a finished answer. */
export function followUpsFor(turn: Pick<AskTurn, 'citations'>): string[] {
  const cites = turn.citations ?? [];
  const out: string[] = [];
  if (cites.length > 0) out.push('Go deeper on ' + sourceTitle(cites[0].path));
  if (cites.length > 1) out.push('Compare the sources you found');
  out.push('Explain that more simply', 'What should I do next?');
  return out.slice(0, 4);
}
