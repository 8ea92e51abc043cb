// @vitest-environment jsdom
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { decodeEntities, escapeHtml, htmlToInline, inlineToHtml, safeHref, safeImageSrc } from './inline-markdown';

const A = (href: string, label: string) => `<a href="${href}" target="_blank" rel="noreferrer">${label}</a>`;
const WIKI = (name: string) => `<span class="bn-wiki" data-note="${name}">${name}</span>`;

describe('inlineToHtml', () => {
  it.each<[string, string]>([
    ['a < b & "c" it\'s', 'a &lt; b &amp; &quot;c&quot; it\'s'],
    ['[[ Name ]]', WIKI('Name')],
    ['[[a & b]]', WIKI('a &amp; b')],
    ['[x](javascript:alert(1))', '[x](javascript:alert(1))'],
    ['[x](data:text/html,hi)', '[x](data:text/html,hi)'],
    ['[site](https://e.com/?a=1&b=2)', A('https://e.com/?a=1&amp;b=2', 'site')],
    ['[a]( /notes/x )', A('/notes/x', 'a')],
    ['[m](MAILTO:me@x.io) [t](tel:+1) [v](vault://files/a.png) [h](#top) [r](../up) [p](notes/page)',
      `${A('MAILTO:me@x.io', 'm')} ${A('tel:+1', 't')} ${A('vault://files/a.png', 'v')} ${A('#top', 'h')} ${A('../up', 'r')} ${A('notes/page', 'p')}`],
    ['[q](1:2) [e]()', '[q](1:2) [e]()'],
    ['**b** *i* _u_ ~~s~~ ==h==', '<strong>b</strong> <em>i</em> <em>u</em> <s>s</s> <mark>h</mark>'],
    ['*a **b** c*', '<em>a <strong>b</strong> c</em>'],
    ['[**b** x](https://e.com)', A('https://e.com', '<strong>b</strong> x')],
    ['snake_case_name and x_y_', 'snake_case_name and x_y_'],
    ['**a', '**a'],
    ['a\nb', 'a<br>b'],
    ['**a\nb**', '**a<br>b**'],
    ['`a < *b*` c', '<code>a &lt; *b*</code> c'],
    ['a ` b', 'a ` b'],
    ['``x`', '`<code>x</code>'],
    // A code span does not cross a line end, so no raw line end reaches the HTML.
    ['`a\nb`', '`a<br>b`'],
  ])('%j', (text, html) => {
    expect(inlineToHtml(text)).toBe(html);
  });

  // Later rules never look inside markup made by an earlier one.
  it.each<[string, string]>([
    ['[[a[b]]c](http: onmouseover=alert(1) x)', `${WIKI('a[b')}c](http: onmouseover=alert(1) x)`],
    ['[a](http://x) b_', `${A('http://x', 'a')} b_`],
    ['[[==x== **y**]]', WIKI('==x== **y**')],
    ['[l](https://x.io/a_b_c~~d~~e==f==)', A('https://x.io/a_b_c~~d~~e==f==', 'l')],
    ['[l](https://x.io/[[n]])', A('https://x.io/[[n]]', 'l')],
    ['[l](https://x.io/[[\ue000]])', A('https://x.io/[[\ue000]]', 'l')],
    ['**a [b**](https://x.io)', `**a ${A('https://x.io', 'b**')}`],
    ['[x](http://a" onclick="b)', A('http://a&quot; onclick=&quot;b', 'x')],
    ['\ue000\ue001\ue002 **b**', '\ue000\ue001\ue002 <strong>b</strong>'],
  ])('keeps generated markup intact: %j', (text, html) => {
    expect(inlineToHtml(text)).toBe(html);
  });
});

describe('htmlToInline', () => {
  it.each<[string, string]>([
    ['<b>x</b> <strong>y</strong> <i>z</i> <em>w</em>', '**x** **y** *z* *w*'],
    ['<s>a</s><strike>b</strike><del>c</del><mark>d</mark>', '~~a~~~~b~~~~c~~==d=='],
    ['a<strong> </strong>b<em></em>', 'a b'],
    ['<code>a<b>c</b>&lt;<br></code>', '`ac<`'],
    ['<a href="https://x.io/?a=1&amp;b=2">l</a>', '[l](https://x.io/?a=1&b=2)'],
    ['<a>l</a> <a href="">m</a>', 'l m'],
    ["<a href='x' title=\"a>b\">l</a>", '[l](x)'],
    ['<span class="bn-wiki" data-note="A &amp; B">shown</span>', '[[A & B]]'],
    ['<span class="x bn-wiki" data-note="">  Plain <b>text</b> </span>', '[[Plain text]]'],
    ['<span class="other">s</span><div>a</div><u>b</u><p>c</p>', 'sabc'],
    ['a&nbsp;b\u00a0c', 'a b c'],
    ['a \t<br>b<br><br>  ', 'a\nb'],
    ['&amp;lt; &#039;&#x27;&#X0027;&#39; &copy;', "&lt; '''' &copy;"],
    ['<p>a</b>b</p>', 'ab'],
    ['<b>a<i>b</b>c', '**a*b***c'],
    ['a < b <3 </>', 'a < b <3 </>'],
    ['<B CLASS=x>up</B>', '**up**'],
    ['<img src="x.png"/>a<br/>b<hr>c', 'a\nbc'],
    // A ")" would end the link target early, so it is written as %29.
    ['<a href="https://en.wikipedia.org/wiki/Foo_(bar)">Foo</a>', '[Foo](https://en.wikipedia.org/wiki/Foo_(bar%29)'],
  ])('%j', (html, text) => {
    expect(htmlToInline(html)).toBe(text);
  });

  it('reads back what inlineToHtml made, with the stated changes', () => {
    expect(htmlToInline(inlineToHtml('a < b [[ Name ]] [x](javascript:alert(1))'))).toBe('a < b [[Name]] [x](javascript:alert(1))');
    expect(htmlToInline(inlineToHtml('_u_ and ** ** and a  \nb\n\n'))).toBe('*u* and   and a\nb');
    let text = '[[R&D & more &amp; so]]';
    for (let pass = 0; pass < 5; pass++) text = htmlToInline(inlineToHtml(text));
    expect(text).toBe('[[R&D & more &amp; so]]');
  });
});

describe('entities and addresses', () => {
  it('escapeHtml and decodeEntities undo each other exactly', () => {
    expect(escapeHtml(`<a href="x">&amp;'</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;&amp;amp;\'&lt;/a&gt;');
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom('&', 'a', 'm', 'p', 'l', 't', ';', '#', '3', '9', '<', '>', '"', "'", 'x') }), (text) => {
        expect(decodeEntities(escapeHtml(text))).toBe(text);
      }),
    );
  });

  it.each<[string, string | undefined]>([
    ['  https://x.io  ', 'https://x.io'],
    ['HTTP:x', 'HTTP:x'],
    ['./a:b', './a:b'],
    ['-x', '-x'],
    ['Über/seite', 'Über/seite'],
    ['javascript:alert(1)', undefined],
    [' JavaScript:alert(1)', undefined],
    ['\u0001javascript:x', undefined],
    ['vbscript:x', undefined],
    ['a:b', undefined],
    ['?q', undefined],
    ['', undefined],
  ])('safeHref(%j)', (target, accepted) => {
    expect(safeHref(target)).toBe(accepted);
  });

  it.each<[string, string | undefined]>([
    [' https://x.io/a.png ', 'https://x.io/a.png'],
    ['HTTP://x.io/a.png', 'HTTP://x.io/a.png'],
    ['data:image/png;base64,iVBO', 'data:image/png;base64,iVBO'],
    ['DATA:IMAGE/svg+xml,<svg/>', 'DATA:IMAGE/svg+xml,<svg/>'],
    ['vault://files/a.png', 'vault://files/a.png'],
    ['javascript:alert(1)', undefined],
    [' JavaScript:alert(1)', undefined],
    ['data:text/html,<script>x</script>', undefined],
    ['blob:https://x.io/1', undefined],
    ['file:///etc/passwd', undefined],
    ['/api/mobile/vault/file?path=..%2Fx', undefined],
    ['images/a.png', undefined],
    ['', undefined],
  ])('safeImageSrc(%j)', (address, accepted) => {
    expect(safeImageSrc(address)).toBe(accepted);
  });
});

// ---------------------------------------------------------------------------
// Properties

const ALLOWED: Record<string, readonly string[]> = {
  CODE: [],
  SPAN: ['class', 'data-note'],
  A: ['href', 'target', 'rel'],
  STRONG: [],
  EM: [],
  S: [],
  MARK: [],
  BR: [],
};
const SAFE_PROTOCOLS = new Set(['http:', 'https:', 'mailto:', 'tel:', 'vault:']);

/** Why the HTML is unsafe once it is a field's content, or undefined. */
function unsafeMarkup(html: string, host: HTMLElement): string | undefined {
  host.innerHTML = html;
  for (const el of Array.from(host.querySelectorAll('*'))) {
    const allowed = ALLOWED[el.tagName];
    if (!allowed) return `tag ${el.tagName}`;
    for (const attr of Array.from(el.attributes)) {
      if (attr.name.startsWith('on')) return `handler ${attr.name}`;
      if (!allowed.includes(attr.name)) return `attribute ${attr.name} on ${el.tagName}`;
    }
    if (el.tagName === 'SPAN' && el.getAttribute('class') !== 'bn-wiki') return 'span class';
    if (el.tagName === 'A') {
      const href = el.getAttribute('href') ?? '';
      if (safeHref(href) !== href) return `refused address ${href}`;
      let protocol: string;
      try {
        protocol = new URL(href, 'https://base.invalid/').protocol;
      } catch {
        continue; // the browser cannot follow it either
      }
      if (!SAFE_PROTOCOLS.has(protocol.toLowerCase())) return `protocol ${protocol}`;
      if (el.getAttribute('target') !== '_blank' || el.getAttribute('rel') !== 'noreferrer') return 'link attributes';
    }
  }
  return undefined;
}

const PIECES = [
  '[', ']', '(', ')', '*', '_', '~', '=', '\\', '"', "'", '<', '>', '&', ':', '/', 'http:', 'on', '\n',
  ' ', 'a', '`', '[[', ']]', '](', '**', '~~', '==', 'javascript:', 'onmouseover=alert(1)', '&quot;', '&amp;', 'x:',
];
const inlineSoup = fc.array(fc.constantFrom(...PIECES), { maxLength: 40 }).map((parts) => parts.join(''));

describe('inlineToHtml safety', () => {
  it('the wiki-in-link payload makes no handler', () => {
    const host = document.createElement('div');
    expect(unsafeMarkup(inlineToHtml('[[a[b]]c](http: onmouseover=alert(1) x)'), host)).toBeUndefined();
    expect(host.querySelector('[onmouseover]')).toBeNull();
  });

  it('10,000 generated texts give only allowed tags, attributes and addresses', { timeout: 120_000 }, () => {
    const host = document.createElement('div');
    fc.assert(
      fc.property(inlineSoup, (text) => {
        expect(unsafeMarkup(inlineToHtml(text), host)).toBeUndefined();
      }),
      { numRuns: 10_000 },
    );
  });
});

// Well-formed inline markdown: constructs separated by plain words, marks
// around non-blank content with no blanks at their edges.
const word = fc.stringMatching(/^[a-zA-Z0-9][a-zA-Z0-9 .,!?&<>"']{0,8}[a-zA-Z0-9.!?]$|^[a-zA-Z0-9]$/);
const plain = word.filter((w) => !w.includes('  '));
const code = plain.map((w) => '`' + w + '`');
// Code spans are cut out first, so they stand outside marks.
const leaf = fc.oneof(
  plain,
  plain.map((w) => '[[' + w + ']]'),
  fc.tuple(plain, fc.constantFrom('https://x.io/a_b', 'vault://files/a.png', '/notes/b', '#h')).map(([l, t]) => `[${l}](${t})`),
);
const MARKS = ['**', '*', '~~', '=='] as const;
/** A run of nodes; marks nest, but never inside a mark of their own kind (that is ambiguous). */
function inlineSeq(depth: number, outer: readonly string[]): fc.Arbitrary<string> {
  const free = MARKS.filter((m) => !outer.includes(m) && !(m === '*' && outer.includes('**')) && !(m === '**' && outer.includes('*')));
  const node =
    depth === 0 || free.length === 0
      ? leaf
      : fc.oneof(leaf, fc.constantFrom(...free).chain((m) => inlineSeq(depth - 1, [...outer, m]).map((s) => m + s + m)));
  return fc.array(node, { minLength: 1, maxLength: 3 }).map((nodes) => nodes.join(' '));
}
const inline = inlineSeq(3, []);
const inlineLine = fc.array(fc.oneof(inline, code), { minLength: 1, maxLength: 4 }).map((parts) => parts.join(' '));

describe('inline round trip', () => {
  it('well-formed inline markdown passes through the editor HTML unchanged', { timeout: 60_000 }, () => {
    fc.assert(
      fc.property(fc.array(inlineLine, { minLength: 1, maxLength: 3 }), (lines) => {
        const text = lines.join('\n');
        expect(htmlToInline(inlineToHtml(text))).toBe(text);
      }),
      { numRuns: 2000 },
    );
  });

  // Inline markdown has no escapes, and italic written with underscores comes
  // back written with asterisks. So an inner underscore pair that blocked an
  // outer one can free it on the next pass: the text settles on the second.
  it('a literal underscore pair freed by a rewritten inner one pairs on the next pass, then nothing changes', () => {
    const passes = ['_[_x:_[_'];
    for (let i = 0; i < 3; i++) passes.push(htmlToInline(inlineToHtml(passes[i])));
    expect(passes).toEqual(['_[_x:_[_', '_[*x:*[_', '*[*x:*[*', '*[*x:*[*']);
  });

  it('any text reaches a fixed point by the second pass', { timeout: 60_000 }, () => {
    const pass = (text: string) => htmlToInline(inlineToHtml(text));
    fc.assert(
      fc.property(inlineSoup, (text) => {
        const twice = pass(pass(text));
        expect(pass(twice)).toBe(twice);
      }),
      { numRuns: 3000 },
    );
  });
});
