// A table of rows of cells, as the spreadsheet and CSV renderers show it: the
// first row is the header, every further row is numbered from 2, and the
// table is exactly as wide as its first row.

export type Cell = string | number | boolean | Date | null | undefined;

export function gridTable(rows: readonly (readonly Cell[])[], doc: Document = document): HTMLTableElement {
  const table = doc.createElement('table');
  table.className = 'viewer-grid';
  const head = doc.createElement('thead');
  const headRow = doc.createElement('tr');
  const corner = doc.createElement('th');
  corner.className = 'viewer-grid-corner';
  headRow.appendChild(corner);
  head.appendChild(headRow);
  table.appendChild(head);
  if (!rows.length) return table;

  const width = rows[0].length;
  for (const cell of rows[0]) {
    const th = doc.createElement('th');
    th.textContent = text(cell);
    headRow.appendChild(th);
  }
  // Built off the document in one fragment: a table of 100,000 rows lays out once.
  const body = doc.createElement('tbody');
  const frag = doc.createDocumentFragment();
  for (let r = 1; r < rows.length; r++) {
    const row = rows[r];
    const tr = doc.createElement('tr');
    const num = doc.createElement('td');
    num.className = 'viewer-grid-rownum';
    num.textContent = String(r + 1);
    tr.appendChild(num);
    for (let c = 0; c < width; c++) {
      const td = doc.createElement('td');
      const value = row[c];
      if (value !== undefined && value !== null) td.textContent = text(value);
      tr.appendChild(td);
    }
    frag.appendChild(tr);
  }
  body.appendChild(frag);
  table.appendChild(body);
  return table;
}

function text(cell: Cell): string {
  if (cell === undefined || cell === null) return '';
  return cell instanceof Date ? cell.toISOString() : String(cell);
}

/** Rows with the first one padded to the widest row, so a title above a table hides no column. */
export function padFirstRow(rows: Cell[][]): Cell[][] {
  if (!rows.length) return rows;
  const widest = rows.reduce((w, r) => Math.max(w, r.length), 0);
  if (rows[0].length >= widest) return rows;
  const first = rows[0].slice();
  while (first.length < widest) first.push('');
  return [first, ...rows.slice(1)];
}
