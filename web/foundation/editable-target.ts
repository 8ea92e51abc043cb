// Single-letter shortcuts on the window must leave typing alone: a key whose
// target takes text (a field, a text area, a drop-down, an editable element)
// belongs to that target.

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return el.isContentEditable === true || el.closest?.('[contenteditable]:not([contenteditable="false"])') != null;
}
