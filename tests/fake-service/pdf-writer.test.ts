import { describe, expect, it } from 'vitest';
import { needlePages, writePdf } from './pdf-writer.mjs';

/** The file's objects by number, each checked to start at its cross-reference offset. */
function objectsOf(pdf: Buffer): Map<number, string> {
  const text = pdf.toString('latin1');
  const xref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)![1]);
  const entries = [...text.slice(xref).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
  const objs = new Map<number, string>();
  entries.forEach((offset, i) => {
    const m = new RegExp(`^${i + 1} 0 obj\\n([\\s\\S]*?)\\nendobj\\n`).exec(text.slice(offset));
    expect(m, `object ${i + 1} at ${offset}`).not.toBeNull();
    objs.set(i + 1, m![1]);
  });
  return objs;
}

/** The pages in tree order, each node's /Count, /Parent and number of kids checked on the way. */
function walkTree(objs: Map<number, string>): { pages: number[]; widest: number; depth: number } {
  const refOf = (body: string, key: string) => Number(new RegExp(`/${key} (\\d+) 0 R`).exec(body)?.[1]);
  const rootRef = refOf(objs.get(1)!, 'Pages');
  const pages: number[] = [];
  let widest = 0;
  let depth = 0;
  const visit = (n: number, parent: number | undefined, level: number): number => {
    const body = objs.get(n)!;
    expect(Number.isNaN(refOf(body, 'Parent')) ? undefined : refOf(body, 'Parent')).toBe(parent);
    if (body.includes('/Type /Page ')) {
      pages.push(n);
      depth = Math.max(depth, level);
      return 1;
    }
    const kids = [.../\/Kids \[([^\]]*)\]/.exec(body)![1].matchAll(/(\d+) 0 R/g)].map((m) => Number(m[1]));
    widest = Math.max(widest, kids.length);
    const count = kids.reduce((sum, k) => sum + visit(k, n, level + 1), 0);
    expect(Number(/\/Count (\d+)/.exec(body)![1])).toBe(count);
    return count;
  };
  visit(rootRef, undefined, 0);
  return { pages, widest, depth };
}

/** The first line drawn on each page, in the order of `pages`. */
const firstLines = (objs: Map<number, string>, pages: number[]) =>
  pages.map((n) => /\((Page \d+) line 1 /.exec(objs.get(Number(/\/Contents (\d+) 0 R/.exec(objs.get(n)!)![1]))!)![1]);

describe('pdf writer page tree', () => {
  it.each([
    // pages, kids, widest node, depth of the pages
    [500, undefined, 500, 1],
    [500, 16, 16, 3],
    [256, 16, 16, 2],
    [257, 16, 16, 3],
    [16, 16, 16, 1],
    [17, 16, 16, 2],
    [1, 16, 1, 1],
    [9, 2, 2, 4],
  ])('%i pages, treeKids %s: every page once, in order, each node counting its pages', (count, treeKids, widest, depth) => {
    const objs = objectsOf(writePdf({ pages: needlePages(count), treeKids, outline: [{ title: 'Last', page: count }] }));
    const tree = walkTree(objs);
    expect(firstLines(objs, tree.pages)).toEqual(Array.from({ length: count }, (_, p) => `Page ${p + 1}`));
    expect([tree.widest, tree.depth]).toEqual([widest, depth]);
    // The outline's destination is the last page's own object.
    const dest = /\/Dest \[(\d+) 0 R/.exec([...objs.values()].find((b) => b.includes('/Title (Last)'))!)![1];
    expect(Number(dest)).toBe(tree.pages[count - 1]);
  });
});
