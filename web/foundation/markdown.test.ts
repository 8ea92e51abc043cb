// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { renderMarkdown, renderMarkdownNodes, renderVaultMarkdown, sanitizeAnswerHtml } from './markdown';

// Automatic detection runs every language of the set over a block; on a busy
// machine the first runs in a fresh process take seconds.
vi.setConfig({ testTimeout: 60_000 });

function dom(html: string): HTMLElement {
  const div = document.createElement('div');
  div.innerHTML = html;
  return div;
}

const renderers = [
  ['chat', renderMarkdown],
  ['vault', renderVaultMarkdown],
] as const;

describe('code blocks of answers', () => {
  it('highlights a fence by its language as written, in an ask-code block', () => {
    const out = dom(renderMarkdown('```js\nconst a = 1;\n```'));
    const code = out.querySelector('pre.ask-code > code')!;
    expect(code.className).toBe('hljs language-js');
    expect(code.querySelector('.hljs-keyword')?.textContent).toBe('const');
    expect(code.textContent).toBe('const a = 1;\n');
  });

  it('detects the language of an unlabelled fence, and falls back to plaintext', () => {
    const py = dom(renderMarkdown('```\ndef f(x):\n    return [i for i in range(x)]\n```'));
    expect(py.querySelector('code')!.className).toMatch(/^hljs language-(python|ruby)$/);
    const none = dom(renderMarkdown('```\n~~~\n```'));
    expect(none.querySelector('code')!.className).toBe('hljs language-plaintext');
    // A language outside the common set is unknown: detected instead.
    const other = dom(renderMarkdown('```brainfuck\nplain words here\n```'));
    expect(other.querySelector('code')!.className).not.toContain('brainfuck');
  });

  it('escapes code text and keeps it whole', () => {
    const out = dom(renderMarkdown('```html\n<script>alert(1)</script>\n```'));
    expect(out.querySelector('script')).toBeNull();
    expect(out.querySelector('code')!.textContent).toBe('<script>alert(1)</script>\n');
  });

  it('is not swayed by the full language set being loaded elsewhere', async () => {
    const sample = 'MOV R0, #1\nADD R1, R0, R2';
    const full = (await import('highlight.js')).default;
    const { chatHljs } = await import('./markdown');
    // The sample is one where the two sets disagree, so the check means something.
    const commonPick = chatHljs().highlightAuto(sample).language;
    expect(full.highlightAuto(sample).language).not.toBe(commonPick);
    const code = dom(renderMarkdown('```\n' + sample + '\n```')).querySelector('code')!;
    expect(code.className).toBe(`hljs language-${commonPick}`);
  });
});

describe('code blocks put back after sanitising', () => {
  const answer = [
    'Intro <img src=x onerror="window.x=1">',
    '```\n</code></pre><script>window.x=2</script>\n```',
    '- in a list\n\n  ```py\n  print("<b>")\n  ```',
    '<pre data-ask-block="guess-0"></pre>',
    '```js\nlet a = "<style>";\n```',
  ].join('\n\n');

  it('gives output that the sanitiser leaves unchanged, the same on every render', () => {
    const first = renderMarkdown(answer);
    expect(sanitizeAnswerHtml(first)).toBe(first);
    expect(renderMarkdown(answer)).toBe(first);
    const out = dom(first);
    expect(out.querySelectorAll('pre.ask-code').length).toBe(3);
    expect(out.querySelector('script, style, [onerror]')).toBeNull();
    expect(out.querySelector('li pre.ask-code code')!.textContent).toBe('print("<b>")\n');
  });

  it('leaves a placeholder written into the answer as an empty element', () => {
    const out = dom(renderMarkdown('<pre data-ask-block="guess-0"></pre>\n\n```\nx\n```'));
    const pres = [...out.querySelectorAll('pre')];
    expect(pres.map((p) => p.className)).toEqual(['', 'ask-code']);
    expect(pres[0].textContent).toBe('');
  });
});

describe('line breaks and GFM', () => {
  it('turns one newline into a space in answers and into <br> in vault markdown', () => {
    expect(dom(renderMarkdown('one\ntwo')).innerHTML.trim()).toBe('<p>one\ntwo</p>');
    expect(dom(renderMarkdown('one\ntwo')).querySelector('br')).toBeNull();
    expect(dom(renderVaultMarkdown('one\ntwo')).querySelector('p')!.innerHTML).toMatch(/^one<br>\s*two$/);
  });

  it.each(renderers)('%s keeps tables and read-only task-list checkboxes', (_, render) => {
    const out = dom(render('- [x] done\n- [ ] open\n\n| a | b |\n|---|---|\n| 1 | 2 |'));
    const boxes = out.querySelectorAll('input');
    expect(boxes.length).toBe(2);
    for (const b of boxes) {
      expect(b.getAttribute('type')).toBe('checkbox');
      expect(b.hasAttribute('disabled')).toBe(true);
    }
    expect(out.querySelectorAll('td').length).toBe(2);
  });

  it('renders no highlighting in vault markdown', () => {
    const out = dom(renderVaultMarkdown('```js\nconst a = 1;\n```'));
    expect(out.querySelector('code')!.className).toBe('language-js');
    expect(out.querySelector('.hljs-keyword')).toBeNull();
  });

  it('treats a missing text as empty', () => {
    expect(renderMarkdown(undefined)).toBe('');
    expect(renderVaultMarkdown(null)).toBe('');
  });
});

describe('sanitising', () => {
  const hostile = [
    '<script>window.x=1</script>',
    '<img src="x.png" onerror="window.x=1">',
    '[click](javascript:alert(1))',
    '<a href="JaVa\tscript:alert(1)">tab</a>',
    '<style>body{display:none}</style>',
    '<form action="https://evil.example/"><input type="password" name="p"><button>Sign in</button></form>',
    '<textarea>t</textarea><select><option>o</option></select>',
    '<div style="position:fixed;inset:0">cover</div>',
    '<iframe src="https://evil.example/"></iframe>',
  ].join('\n\n');

  it.each(renderers)('%s removes scripts, handlers, script links, styles, forms and controls', (_, render) => {
    const out = dom(render(hostile));
    for (const sel of ['script', 'style', 'form', 'button', 'textarea', 'select', 'iframe', '[onerror]', '[style]', 'input']) {
      expect(out.querySelector(sel), sel).toBeNull();
    }
    for (const a of out.querySelectorAll('a')) expect(a.hasAttribute('href')).toBe(false);
    expect(out.textContent).toContain('cover');
  });

  it.each(renderers)('%s sends web, mail and phone links to the system browser', (_, render) => {
    const out = dom(render('[w](https://example.com/a) [m](mailto:a@b.c) <a href="tel:+1" target="_self">t</a>'));
    const links = [...out.querySelectorAll('a')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual(['https://example.com/a', 'mailto:a@b.c', 'tel:+1']);
    for (const a of links) {
      expect(a.getAttribute('target')).toBe('_blank');
      expect(a.getAttribute('rel')).toBe('noopener noreferrer');
    }
  });

  it.each(renderers)('%s drops addresses that would navigate the app window', (_, render) => {
    const out = dom(render('[frag](#/plan) [rel](notes/a.md) [ftp](ftp://host/x) <a href="blob:https://x/1">b</a>'));
    const links = [...out.querySelectorAll('a')];
    expect(links.map((a) => a.textContent)).toEqual(['frag', 'rel', 'ftp', 'b']);
    for (const a of links) expect(a.getAttribute('href')).toBeNull();
  });

  it('keeps data addresses on vault images only, never on links', () => {
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    const out = dom(renderVaultMarkdown(`![pic](${png}) [open](data:text/html;base64,PHNjcmlwdD4=)`));
    expect(out.querySelector('img')!.getAttribute('src')).toBe(png);
    expect(out.querySelector('a')!.getAttribute('href')).toBeNull();
  });

  it('keeps vault addresses in vault markdown and drops them from answers', () => {
    const md = '![p](vault://img/a.png) [n](vault://notes/a.md)';
    const vault = dom(renderVaultMarkdown(md));
    expect(vault.querySelector('img')!.getAttribute('src')).toBe('vault://img/a.png');
    expect(vault.querySelector('a')!.getAttribute('href')).toBe('vault://notes/a.md');
    expect(vault.querySelector('a')!.hasAttribute('target')).toBe(false);
    const chat = dom(renderMarkdown(md));
    expect(chat.querySelector('a')!.getAttribute('href')).toBeNull();
    expect(chat.querySelector('img')?.getAttribute('src') ?? null).toBeNull();
  });
});

describe('answers drawn as nodes', () => {
  const nodesOf = (text: string) => {
    const div = document.createElement('div');
    div.append(renderMarkdownNodes(text));
    return div;
  };
  const TEXTS: Record<string, string> = {
    'code, put back in lists too': 'Intro\n\n```ts\nconst a = 1;\n```\n\n- item\n\n  ```\nSELECT 1;\n  ```\n',
    'a placeholder written into the answer': '<pre data-ask-block="guess-0"></pre>\n\n```\nx\n```',
    'links, tasks and a table': '[w](https://example.com) [f](#/plan)\n\n- [x] done\n\n| a | b |\n|---|---|\n| 1 | 2 |',
    hostile: '<img src=x onerror="window.x=1"> <script>window.x=2</script> [j](javascript:alert(1))\n\n<form><input type="password"></form>',
  };

  it.each(Object.entries(TEXTS))('are the nodes the markup of the same answer parses to: %s', (_, text) => {
    expect(nodesOf(text).innerHTML).toBe(renderMarkdown(text));
  });

  it('keep no script, handler, form or script link, and send web links to the system browser', () => {
    const out = nodesOf(TEXTS.hostile + '\n\n' + TEXTS['links, tasks and a table']);
    expect(out.querySelector('script, form, [onerror], input[type="password"]')).toBeNull();
    expect([...out.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href'), a.getAttribute('target')])).toEqual([
      ['j', null, null],
      ['w', 'https://example.com', '_blank'],
      ['f', null, null],
    ]);
  });
});
