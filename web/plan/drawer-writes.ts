// What each field of the task drawer writes: pure rules from the typed value
// and the stored one to a metadata patch, or none when nothing changes.

import type { PlanItem, PlanItemMeta } from './plan-item';

type Patch = Partial<PlanItemMeta>;

/** Leaving the description: the trimmed text when it differs from the stored one (missing = empty); empty clears it. */
export function descriptionPatch(pending: string, stored: string | undefined): Patch | null {
  const text = pending.trim();
  return text === (stored ?? '') ? null : { description: text || undefined };
}

/** Leaving the assignee: the text as typed when it differs from the stored one; empty clears it. */
export function assigneePatch(pending: string, stored: string | undefined): Patch | null {
  return pending === (stored ?? '') ? null : { assignee: pending || undefined };
}

/** A date input's value: the date, or none when cleared. */
export function datePatch(field: 'start' | 'due', value: string): Patch {
  return { [field]: value || undefined };
}

/** The duration field: none when empty or not a number, 0 for a negative number, fractions as typed. */
export function durationPatch(text: string): Patch {
  const t = text.trim();
  if (t === '') return { duration: undefined };
  const n = Number(t);
  if (!Number.isFinite(n)) return { duration: undefined };
  return { duration: Math.max(0, n) };
}

/** "Add to Today": the start, and the due date too when the item has none. */
export function addToTodayPatch(item: PlanItem, today: string): Patch {
  return item.meta.due ? { start: today } : { start: today, due: today };
}

/** Adding a tag: a new trimmed tag appended; a blank or present one writes nothing. Clears the input unless it was blank. */
export function tagAddPatch(tags: readonly string[], text: string): { patch: Patch | null; clear: boolean } {
  const tag = text.trim();
  if (!tag) return { patch: null, clear: false };
  return { patch: tags.includes(tag) ? null : { tags: [...tags, tag] }, clear: true };
}

/** A candidate clicked in the Dependencies picker: added, or removed when it was there. */
export function toggleDependency(deps: readonly string[] | undefined, id: string): Patch {
  const list = deps ?? [];
  return { deps: list.includes(id) ? list.filter((d) => d !== id) : [...list, id] };
}

/** The Dependencies chip: "None", "1 dependency", "3 dependencies". */
export function dependencyLabel(deps: readonly string[] | undefined): string {
  const n = deps?.length ?? 0;
  if (!n) return 'None';
  return `${n} ${n === 1 ? 'dependency' : 'dependencies'}`;
}

/** The prompt that asks the assistant to break an item into subtasks. */
export function subtaskPrompt(title: string): string {
  return `Break the task "${title}" into 3-6 concrete, actionable subtasks. Return ONLY a short markdown checklist, one subtask per line, no preamble.`;
}

/** "Added 1 subtask", "Added 3 subtasks", or the failure for none. */
export function subtaskToast(count: number): string {
  if (count === 0) return "Couldn't add subtasks";
  return `Added ${count} subtask${count === 1 ? '' : 's'}`;
}
