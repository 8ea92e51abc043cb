// The situation panel's day in the vault: open and due steps, risks (and the
// critical ones) and meetings, summed up in one sentence.
import { plural, type TextRun } from './text-runs';

export interface VaultToday {
  open: number;
  due: number;
  risks: number;
  crit: number;
  meetings: number;
}

export const EMPTY_TODAY: VaultToday = { open: 0, due: 0, risks: 0, crit: 0, meetings: 0 };

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' ? (v as Rec) : {});
const listOf = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** The first of the named fields that is present (not missing, not null), as text. */
function textOf(r: Rec, fields: readonly string[]): string {
  for (const f of fields) {
    const v = r[f];
    if (v !== undefined && v !== null) return String(v);
  }
  return '';
}

function isDone(step: Rec): boolean {
  for (const f of ['done', 'checked', 'completed']) {
    const v = step[f];
    if (v !== undefined && v !== null) return !!v;
  }
  return false;
}

/** Counts the day from the three lists; anything that fails gives all zeros. */
export function vaultToday(nextSteps: unknown, risks: unknown, meetings: unknown): VaultToday {
  try {
    const ns = rec(nextSteps);
    const groups = Array.isArray(ns.groups) ? ns.groups : listOf(ns.sections);
    const steps: Rec[] = [];
    for (const g of groups) {
      const gr = rec(g);
      const items = Array.isArray(gr.items) ? gr.items : Array.isArray(gr.steps) ? gr.steps : listOf(gr.tasks);
      for (const s of items) steps.push(rec(s));
    }
    for (const s of listOf(ns.items)) steps.push(rec(s));
    const open = steps.filter((s) => !isDone(s));
    const riskList = listOf(risks).map(rec);
    return {
      open: open.length,
      due: open.filter((s) => textOf(s, ['due', 'when', 'date']).toLowerCase().includes('today')).length,
      risks: riskList.length,
      crit: riskList.filter((r) => textOf(r, ['severity', 'sev', 'level']).toLowerCase().includes('crit')).length,
      meetings: listOf(meetings).length,
    };
  } catch {
    return { ...EMPTY_TODAY };
  }
}

export const PULLING_TODAY = 'Pulling today together…';
export const ALL_CLEAR = "You're clear — nothing due, no meetings, no critical risks.";

/** The sentence of the "Your vault today" card; counts are bold runs. */
export function daySentence(t: VaultToday | null): TextRun[] {
  if (!t) return [{ text: PULLING_TODAY }];
  if (t.open === 0 && t.meetings === 0 && t.crit === 0) return [{ text: ALL_CLEAR }];
  const runs: TextRun[] = [{ text: 'You have ' }];
  if (t.due > 0) runs.push({ text: String(t.due), tone: 'strong' }, { text: ' due today' });
  else runs.push({ text: String(t.open), tone: 'strong' }, { text: ` open step${plural(t.open)}` });
  if (t.meetings > 0) runs.push({ text: ', ' }, { text: String(t.meetings), tone: 'strong' }, { text: ` meeting${plural(t.meetings)}` });
  if (t.crit > 0) runs.push({ text: ', and ' }, { text: String(t.crit), tone: 'strong-danger' }, { text: ` critical risk${plural(t.crit)}` });
  runs.push({ text: '.' });
  return runs;
}
