// A small PDF writer for sample files and fixtures: pages of text lines in
// Helvetica, an optional outline whose entries point at a page, at a named
// destination or nowhere, and exact offsets in the cross-reference table.
// The page tree is flat (one /Pages node holding every page) unless
// `treeKids` is given: then it is balanced, each node holding at most that
// many kids, as writers of long documents make it.
//
//   writePdf({
//     pages: [['Intro', 'needle needle'], ['Second page']],
//     named: { second: 2 },                      // named destinations -> page
//     outline: [{ title: 'Intro', page: 1 }, { title: 'Named', named: 'second' }, { title: 'Broken', named: 'nowhere' }],
//     size: [595, 842],                          // points; A4 by default
//     treeKids: 16,                              // a balanced page tree of nodes of <= 16 kids
//   })  -> Buffer

function pdfString(text) {
  return '(' + String(text).replace(/[\\()]/g, '\\$&').replace(/[^\x20-\x7e]/g, '?') + ')';
}

export function writePdf({ pages = [['']], named = {}, outline = [], size = [595, 842], fontSize = 12, treeKids = 0 } = {}) {
  const objs = [];
  const add = (body) => {
    objs.push(body);
    return objs.length;
  };
  const ref = (n) => `${n} 0 R`;

  const catalog = add(null);
  const pagesObj = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  // The tree's inner nodes below the root, level by level from the pages' parents up.
  const fan = Number.isInteger(treeKids) && treeKids >= 2 ? treeKids : Infinity;
  const levels = [];
  for (let width = Math.ceil(pages.length / fan); width > 1; width = Math.ceil(width / fan)) {
    levels.push(Array.from({ length: width }, () => add(null)));
  }
  const parentOf = (level, i) => levels[level]?.[Math.floor(i / fan)] ?? pagesObj;
  const pageRefs = [];
  const [w, h] = size;
  const lead = Math.round(fontSize * 1.4);
  for (const lines of pages) {
    const ops = [`BT /F1 ${fontSize} Tf ${lead} TL 56 ${h - 64} Td`];
    for (const line of lines) ops.push(`${pdfString(line)} Tj T*`);
    ops.push('ET');
    const stream = ops.join('\n');
    const content = add(`<< /Length ${Buffer.byteLength(stream, 'latin1')} >>\nstream\n${stream}\nendstream`);
    pageRefs.push(add(`<< /Type /Page /Parent ${ref(parentOf(0, pageRefs.length))} /MediaBox [0 0 ${w} ${h}] /Contents ${ref(content)} /Resources << /Font << /F1 ${ref(font)} >> >> >>`));
  }
  let kids = pageRefs;
  let span = 1;
  levels.forEach((nodes, level) => {
    nodes.forEach((node, i) => {
      const mine = kids.slice(i * fan, (i + 1) * fan);
      const count = Math.min(pageRefs.length, (i + 1) * fan * span) - i * fan * span;
      objs[node - 1] = `<< /Type /Pages /Parent ${ref(parentOf(level + 1, i))} /Kids [${mine.map(ref).join(' ')}] /Count ${count} >>`;
    });
    kids = nodes;
    span *= fan;
  });
  objs[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map(ref).join(' ')}] /Count ${pageRefs.length} >>`;

  const catalogParts = [`/Type /Catalog /Pages ${ref(pagesObj)}`];
  const names = Object.entries(named).sort(([a], [b]) => (a < b ? -1 : 1));
  if (names.length) {
    const list = names.map(([name, page]) => `${pdfString(name)} [${ref(pageRefs[page - 1])} /Fit]`).join(' ');
    catalogParts.push(`/Names << /Dests << /Names [${list}] >> >>`);
  }
  if (outline.length) {
    const root = add(null);
    const items = outline.map(() => add(null));
    outline.forEach((item, i) => {
      const dest = item.page !== undefined ? `[${ref(pageRefs[item.page - 1])} /XYZ 0 ${h} 0]` : pdfString(item.named ?? '');
      const links = [
        `/Parent ${ref(root)}`,
        i > 0 ? `/Prev ${ref(items[i - 1])}` : '',
        i < items.length - 1 ? `/Next ${ref(items[i + 1])}` : '',
      ].filter(Boolean).join(' ');
      objs[items[i] - 1] = `<< /Title ${pdfString(item.title)} ${links} /Dest ${dest} >>`;
    });
    objs[root - 1] = `<< /Type /Outlines /First ${ref(items[0])} /Last ${ref(items[items.length - 1])} /Count ${items.length} >>`;
    catalogParts.push(`/Outlines ${ref(root)}`);
  }
  objs[catalog - 1] = `<< ${catalogParts.join(' ')} >>`;

  let out = '%PDF-1.4\n';
  const offsets = [];
  objs.forEach((o, i) => {
    offsets.push(Buffer.byteLength(out, 'latin1'));
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, 'latin1');
  out += `xref\n0 ${objs.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) out += `${String(off).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objs.length + 1} /Root ${ref(catalog)} >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

/** Pages of numbered lines, every `every`-th holding the word "needle". */
export function needlePages(count, { lines = 40, every = 10 } = {}) {
  return Array.from({ length: count }, (_, p) =>
    Array.from({ length: lines }, (_, l) => (l % every === 0 ? `Page ${p + 1} line ${l + 1} needle in the hay` : `Page ${p + 1} line ${l + 1} plain text of the page`)),
  );
}
