import fc from 'fast-check';
import Papa from 'papaparse';
import { describe, expect, it } from 'vitest';
import { csvSlices, spreadRows, type CsvParse, type CsvText } from './csv-slices';

const parse: CsvParse = Papa.parse.bind(Papa) as CsvParse;
const whole = (text: string) => parse<string[]>(text, { skipEmptyLines: true }).data;

/** Every row of `text`, read in slices of `bytes`. */
function sliced(text: string | CsvText, bytes: number, first = bytes): string[][] {
  const slices = csvSlices(parse, text);
  const length = typeof text === 'string' ? text.length : text.size ?? text.head.length;
  const rows = [...slices.next(first)];
  for (let guard = 0; !slices.done; guard++) {
    if (guard > length + 1) throw new Error('no progress');
    rows.push(...slices.next(bytes));
  }
  return rows;
}

describe('csvSlices', () => {
  const cases: Array<[string, string]> = [
    ['a quoted field over several lines', 'id,note\n1,"first line\nsecond line\nthird"\n2,plain\n3,"x\n\ny"\n'],
    ['quoted line breaks with CRLF rows', 'id,note\r\n1,"a\r\nb"\r\n2,"c\nd"\r\n3,e\r\n'],
    ['doubled quotes inside and at the edges', 'a,b\n"he said ""hi""\nthen left",2\n"""",3\n"x"",\n""y",4\n'],
    ['blank lines and a row without a break at the end', '\n\na,b\n\n1,2\n\n\n3,"4\n\n5"'],
    ['a quote inside an unquoted field', 'a,b\n5" pipe,"long\nnote"\nx"y"z,2\n3,"q\nr"\n'],
    ['an unquoted field after a quoted one on the line', 'a,b\n"one\ntwo"x,3\n"z",4\n'],
    ['an unclosed quote that runs to the end', 'a,b\n1,2\n3,"open\n4,5\n6,7\n'],
    ['tabs, with commas in the cells', 'name\trole\nMira, Jr.\t"owner\nand lead"\nJon\teditor\n'],
    ['commas first, semicolons in later rows', 'a,b,c\n1,2,3\n4,5,6\nx;y;z\np;q;r\ns;t;u\nv;w;x\n'],
    ['old Mac line breaks', 'a,b\r1,"2\r3"\r4,5\r'],
  ];

  it.each(cases)('gives the rows of one parse at every slice length: %s', (_, text) => {
    const expected = whole(text);
    for (let bytes = 1; bytes <= text.length + 1; bytes++) expect([bytes, sliced(text, bytes)]).toEqual([bytes, expected]);
  });

  it('gives the rows of one parse for any text of quotes, separators and breaks, in any slices', () => {
    const piece = fc.constantFrom('a', 'bc', ',', ';', '\t', '"', '""', '\n', '\r\n', ' ', 'é');
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 60 }), fc.integer({ min: 1, max: 40 }), fc.integer({ min: 1, max: 40 }), (pieces, first, bytes) => {
        const text = pieces.join('');
        expect(sliced(text, bytes, first)).toEqual(whole(text));
      }),
      { numRuns: 3000 },
    );
  });

  it('takes in the rest of a text after its head wherever the head ends: in a row, a quoted break, between CR and LF', () => {
    // Past the megabyte the line break is told from, so the head alone is read first.
    const filler = 'id,note\r\n' + 'x,"y"\r\n'.repeat(150_000);
    const tail = '1,"a quoted\r\nbreak"\r\n2,plain\r\n3,"""q"""\r\n';
    const text = filler + tail;
    const expected = whole(text);
    // The head ends: inside the filler's last row, between a CR and its LF, in a quoted break, after a doubled quote.
    const ends = [-3, 0, 12, 13, 14, 20, 33, 35].map((k) => filler.length + k);
    for (const k of ends) {
      let asked = 0;
      const source = { head: text.slice(0, k), rest: () => (asked++ ? null : text.slice(k)), size: text.length };
      // The first slice asks for all but the head's last character, so its end is looked for past the head.
      expect([k, sliced(source, 64 * 1024, k - 1)]).toEqual([k, expected]);
      expect(asked).toBe(2);
    }
  });

  it('finds rows from all over a file for the column widths, split by its own delimiter', () => {
    const text = ['id;note', ...Array.from({ length: 5_000 }, (_, i) => `${i};${'w'.repeat(Math.floor(i / 1_000) + 1)}`)].join('\r\n');
    const slices = csvSlices(parse, text);
    slices.next(1024);
    const rows = spreadRows(parse, new TextEncoder().encode(text), slices.dialect(), 20);
    expect(rows).toHaveLength(20);
    expect(rows.every((r) => r.length === 2 && /^\d+$/.test(r[0]))).toBe(true);
    expect(rows[19][1]).toBe('wwwww');
    expect(spreadRows(parse, new TextEncoder().encode(text), {}, 20)).toEqual([]);
  });

  it('reads a long file in slices of about the length asked and estimates its rows from the first', () => {
    const text = ['id,name', ...Array.from({ length: 10_000 }, (_, i) => `${i},name ${i % 10}`)].join('\n');
    const slices = csvSlices(parse, text);
    const first = slices.next(4096);
    expect(first.length).toBeGreaterThan(300);
    expect(first.length).toBeLessThan(500);
    expect(slices.rowsHint()).toBeGreaterThan(9_000);
    expect(slices.rowsHint()).toBeLessThan(12_000);
    expect(slices.done).toBe(false);
  });
});
