// A table block: one plain-text cell per column in every row (short rows show
// empty cells), controls to delete a row or a column (never the last one) and
// to add either. Typing into a cell is a live change; the cell's text is set
// from the block only while it does not have the focus. Cells show their
// column's alignment; a column added here has none.
import { useRef } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { deleteTableColumn } from './block-ops';
import type { EditorCore } from './editor-core';
import { useLiveText } from './live-value';
import type { Block, ColumnAlign } from './note-document';

function alignStyle(align: ColumnAlign | undefined): { textAlign: string } | undefined {
  return align === 'left' || align === 'center' || align === 'right' ? { textAlign: align } : undefined;
}

const EMPTY_TABLE = [['', ''], ['', '']];

function Cell({ text, onText }: { text: string; onText: (text: string) => void }) {
  const ref = useRef<HTMLDivElement | null>(null);
  useLiveText(ref, text);
  return (
    <div
      ref={ref}
      class="bn-cell"
      role="textbox"
      contentEditable={'plaintext-only' as unknown as boolean}
      onInput={(e) => onText(e.currentTarget.textContent ?? '')}
      onKeyDown={(e) => {
        // A cell holds one line: line breaks would not survive the file anyway.
        if (e.key === 'Enter') e.preventDefault();
      }}
    />
  );
}

export function TableBlock({ core, block }: { core: EditorCore; block: Block }) {
  const rows = block.rows?.length ? block.rows : EMPTY_TABLE;
  const columns = Math.max(1, ...rows.map((row) => row.length));
  const current = () => (core.block(block.id)?.rows?.length ? core.block(block.id)!.rows! : EMPTY_TABLE);

  const setCell = (r: number, c: number, text: string) =>
    core.liveChange(block.id, (b) => {
      const next = current().map((row) => [...row]);
      if (!next[r]) return;
      while (next[r].length < columns) next[r].push('');
      next[r][c] = text;
      b.rows = next;
    });
  const change = (make: (rows: string[][]) => string[][]) =>
    core.changeBlockFields(block.id, (b) => {
      b.rows = make(current().map((row) => [...row]));
    });

  return (
    <div class="bn-table">
      <div class="bn-table-scroll">
        <table>
          <tbody>
            {rows.map((row, r) => (
              <tr key={r} class={r === 0 ? 'bn-table-head' : undefined}>
                {Array.from({ length: columns }, (_, c) => (
                  <td key={c} style={alignStyle(block.align?.[c])}>
                    <Cell text={row[c] ?? ''} onText={(text) => setCell(r, c, text)} />
                  </td>
                ))}
                <td class="bn-table-ctl">
                  <button
                    type="button"
                    title="Delete row"
                    aria-label="Delete row"
                    onClick={() => {
                      if (current().length > 1) change((all) => all.filter((_, i) => i !== r));
                    }}
                  >
                    <Icon name="x" size={11} glow={false} />
                  </button>
                </td>
              </tr>
            ))}
            <tr class="bn-table-ctlrow">
              {Array.from({ length: columns }, (_, c) => (
                <td key={c} class="bn-table-ctl">
                  <button
                    type="button"
                    title="Delete column"
                    aria-label="Delete column"
                    onClick={() => {
                      if (columns > 1) core.changeBlockFields(block.id, (b) => deleteTableColumn(b, current(), c));
                    }}
                  >
                    <Icon name="x" size={11} glow={false} />
                  </button>
                </td>
              ))}
              <td class="bn-table-ctl" />
            </tr>
          </tbody>
        </table>
      </div>
      <div class="bn-table-add">
        <button type="button" onClick={() => change((all) => [...all, Array<string>(columns).fill('')])}>
          <Icon name="plus" size={12} glow={false} /> Row
        </button>
        <button type="button" onClick={() => change((all) => all.map((row) => [...row, '']))}>
          <Icon name="plus" size={12} glow={false} /> Column
        </button>
      </div>
    </div>
  );
}
