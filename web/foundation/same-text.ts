// Preact writes every text node whose value is 0 or the empty string again on
// each render of its parent (it takes a falsy text for a missing one), so a
// keystroke that re-renders a toolbar rewrote its empty labels and zero counts.
// Each such write is a DOM change the web view repaints, and, by the DOM's
// rules, it also moves a caret inside that node to its start. Writing the text
// a node already holds is skipped for the whole page.
let installed = false;

export function installSameTextGuard(target: typeof CharacterData = CharacterData): void {
  if (installed) return;
  const own = Object.getOwnPropertyDescriptor(target.prototype, 'data');
  if (!own?.get || !own.set) return;
  const { get, set } = own;
  Object.defineProperty(target.prototype, 'data', {
    ...own,
    set(this: CharacterData, value: unknown) {
      // The DOM's own conversion: null is the empty text.
      const text = value === null ? '' : String(value);
      if (get.call(this) !== text) set.call(this, text);
    },
  });
  installed = true;
}
