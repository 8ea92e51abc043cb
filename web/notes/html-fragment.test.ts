import { describe, expect, it } from 'vitest';
import { lexHtml, parseAttributes, parseHtmlFragment, type HtmlNode } from './html-fragment';

/** A compact picture of a tree: elements as name(children), text as "…". */
function shape(nodes: HtmlNode[]): string {
  return nodes.map((node) => (node.kind === 'text' ? JSON.stringify(node.text) : `${node.name}(${shape(node.children)})`)).join(' ');
}

describe('parseHtmlFragment', () => {
  it.each<[string, string]>([
    ['<p>a <b>b</b> c</p>', 'p("a " b("b") " c")'],
    ['<DIV>x</div>', 'div("x")'],
    // Void elements and "/>" never hold content; anything else stays open.
    ['a<br>b<img src=x>c<span/>d<hr>e', '"a" br() "b" img() "c" span() "d" hr() "e"'],
    ['<p>a<i>b</p>c', 'p("a" i("b")) "c"'],
    ['<b>a</i>b</b>', 'b("a" "b")'],
    ['<ul><li>a<li>b</ul>after', 'ul(li("a" li("b"))) "after"'],
    // Text is raw; a "<" that starts no tag is text.
    ['a &lt; b < c <3 </> <!-- x --> &amp;', '"a &lt; b < c <3 </> <!-- x --> &amp;"'],
    // Quoted attribute values may hold ">" and "<".
    ['<a title="x > y" data-x=\'<b>\'>t</a>', 'a("t")'],
    // A "<" outside quotes, or a quote that never closes, ends the attempt: that "<" is text.
    ['<a b<i>x</i>', '"<a b" i("x")'],
    ['<a title="x>y', '"<a title=\\"x>y"'],
  ])('%j', (html, tree) => {
    expect(shape(parseHtmlFragment(html))).toBe(tree);
  });

  it('reads attributes: lower-cased names, three value forms, no value without "="', () => {
    const [a] = parseHtmlFragment(`<A HREF="x?a=1&amp;b" Title='it"s' data-n=raw&amp; disabled class = "c" _x:y.z=1 href="second">`);
    expect(a.kind === 'element' && a.attrs).toEqual({ href: 'x?a=1&amp;b', title: 'it"s', 'data-n': 'raw&amp;', class: 'c', '_x:y.z': '1' });
    expect(Object.entries(parseAttributes('constructor=1 __proto__=2'))).toEqual([
      ['constructor', '1'],
      ['__proto__', '2'],
    ]);
  });

  it('marks self-closing tags and keeps the attribute text', () => {
    expect(lexHtml('<br/><x-y a="1">')).toEqual([
      { kind: 'tag', name: 'br', closing: false, selfClosing: true, attrText: '' },
      { kind: 'tag', name: 'x', closing: false, selfClosing: false, attrText: '-y a="1"' },
    ]);
  });

  // Each of these shapes makes a naive tag pattern rescan the rest of the text
  // from every "<". Quadratic over 1 MB takes minutes; linear a second or two
  // even on a busy machine, so the generous timeout cannot hide one.
  it.each<[string, string, (nodes: HtmlNode[]) => void]>([
    ['many unclosed quotes', '<a "'.repeat(250_000), (nodes) => expect(shape(nodes)).toBe(JSON.stringify('<a "'.repeat(250_000)))],
    ['many tag starts', '<a '.repeat(330_000), (nodes) => expect(nodes).toHaveLength(1)],
    ['quote chains', '<a \'"'.repeat(200_000), (nodes) => expect(nodes[0].kind).toBe('text')],
    [
      'deep unclosed nesting',
      '<div>x'.repeat(170_000),
      (nodes) => {
        let depth = 0;
        for (let el = nodes[0]; el?.kind === 'element'; el = el.children[1] ?? el.children[0]) depth++;
        expect(depth).toBe(170_000);
      },
    ],
  ])('stays linear on %s (about 1 MB)', { timeout: 30_000 }, (_, html, check) => {
    check(parseHtmlFragment(html));
  });
});
