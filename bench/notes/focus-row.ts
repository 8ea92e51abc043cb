// Where the typing benches put the caret: the end of the editable field
// nearest to row INDEX under HOST, as a click near that row would.
import { placeCaret } from '../../web/notes/caret';

export function focusRow(host: HTMLElement, index: number): void {
  const rows = [...host.querySelectorAll('.bn-row')];
  for (let d = 0; d < rows.length; d++) {
    for (const k of [index - d, index + d]) {
      const field = rows[k]?.querySelector<HTMLElement>('.bn-editable');
      if (field) {
        placeCaret(field, 'end');
        return;
      }
    }
  }
}
