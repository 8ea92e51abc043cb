// Markdown to sanitised HTML, in the two flavours the page shows.
//
// Assistant answers (`renderMarkdown`): GitHub-flavoured markdown where a lone
// newline is a space, every code block highlighted with highlight.js's common
// set. Vault markdown (`renderVaultMarkdown`): a lone newline is a line break,
// no highlighting, and the vault's own "vault://", "blob:" and image "data:"
// addresses survive sanitising so `hydrateVaultLinks` can make them live.
//
// Both results pass through DOMPurify with rules of our own on top of its
// defaults: no style sheets, forms or form controls (model output must not be
// able to restyle or cover the app, or draw a login form inside it), no inline
// styles, task-list checkboxes only, and links that can never navigate the app
// window: web, mail and phone links open in the system browser (the shell hands
// "_blank" links to it), vault links are taken over by `hydrateVaultLinks`, and
// every other address is dropped, leaving the link text.

import { Marked, type Tokens } from 'marked';
import DOMPurify, { type Config, type DOMPurify as Purifier } from 'dompurify';
import hljsCore from 'highlight.js/lib/core';
import type { HLJSApi } from 'highlight.js';
import bash from 'highlight.js/lib/languages/bash';
import c from 'highlight.js/lib/languages/c';
import cpp from 'highlight.js/lib/languages/cpp';
import csharp from 'highlight.js/lib/languages/csharp';
import css from 'highlight.js/lib/languages/css';
import diff from 'highlight.js/lib/languages/diff';
import go from 'highlight.js/lib/languages/go';
import graphql from 'highlight.js/lib/languages/graphql';
import ini from 'highlight.js/lib/languages/ini';
import java from 'highlight.js/lib/languages/java';
import javascript from 'highlight.js/lib/languages/javascript';
import json from 'highlight.js/lib/languages/json';
import kotlin from 'highlight.js/lib/languages/kotlin';
import less from 'highlight.js/lib/languages/less';
import lua from 'highlight.js/lib/languages/lua';
import makefile from 'highlight.js/lib/languages/makefile';
import markdown from 'highlight.js/lib/languages/markdown';
import objectivec from 'highlight.js/lib/languages/objectivec';
import perl from 'highlight.js/lib/languages/perl';
import php from 'highlight.js/lib/languages/php';
import phpTemplate from 'highlight.js/lib/languages/php-template';
import plaintext from 'highlight.js/lib/languages/plaintext';
import python from 'highlight.js/lib/languages/python';
import pythonRepl from 'highlight.js/lib/languages/python-repl';
import r from 'highlight.js/lib/languages/r';
import ruby from 'highlight.js/lib/languages/ruby';
import rust from 'highlight.js/lib/languages/rust';
import scss from 'highlight.js/lib/languages/scss';
import shell from 'highlight.js/lib/languages/shell';
import sql from 'highlight.js/lib/languages/sql';
import swift from 'highlight.js/lib/languages/swift';
import typescript from 'highlight.js/lib/languages/typescript';
import vbnet from 'highlight.js/lib/languages/vbnet';
import wasm from 'highlight.js/lib/languages/wasm';
import xml from 'highlight.js/lib/languages/xml';
import yaml from 'highlight.js/lib/languages/yaml';

// highlight.js's published common set. The chat highlighter is an instance of
// its own: the default export of highlight.js is one shared object, and the
// viewer registering every language on it later would change what automatic
// detection picks for chat code.
const COMMON_LANGUAGES = {
  xml, bash, c, cpp, csharp, css, markdown, diff, ruby, go, graphql, ini, java, javascript, json,
  kotlin, less, lua, makefile, perl, objectivec, php, 'php-template': phpTemplate, plaintext, python,
  'python-repl': pythonRepl, r, rust, scss, shell, sql, swift, yaml, typescript, vbnet, wasm,
};

let chatHighlighter: HLJSApi | null = null;

/** The chat answers' highlighter (common set only), made on first use. */
export function chatHljs(): HLJSApi {
  if (!chatHighlighter) {
    const hl = hljsCore.newInstance();
    for (const [name, lang] of Object.entries(COMMON_LANGUAGES)) hl.registerLanguage(name, lang);
    chatHighlighter = hl;
  }
  return chatHighlighter;
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function escapeAttr(text: string): string {
  return escapeText(text).replace(/"/g, '&quot;');
}

// An answer is re-rendered on every streamed piece; its finished code blocks do
// not change. Each block is highlighted and sanitised once and kept: automatic
// detection runs every language of the set over the block, and sanitising the
// thousands of highlight spans costs more than the rest of the answer. The
// answer itself is sanitised with a placeholder element where each block goes,
// and the already sanitised blocks are put in their places afterwards.
const CODE_CACHE_LIMIT = 256;
const codeCache = new Map<string, string>();

function highlightBlock(text: string, info: string | undefined): string {
  const lang = /^\S*/.exec(info ?? '')?.[0] ?? '';
  const key = `${lang}\u0000${text}`;
  const hit = codeCache.get(key);
  if (hit !== undefined) return hit;

  let cls: string;
  let body: string;
  try {
    const hl = chatHljs();
    if (lang && hl.getLanguage(lang)) {
      body = hl.highlight(text, { language: lang, ignoreIllegals: true }).value;
      cls = lang;
    } else {
      const auto = hl.highlightAuto(text);
      body = auto.value;
      cls = auto.language || 'plaintext';
    }
  } catch {
    body = escapeText(text);
    cls = 'plaintext';
  }
  const html = sanitizeAnswerHtml(`<pre class="ask-code"><code class="hljs language-${escapeAttr(cls)}">${body}\n</code></pre>\n`);
  if (codeCache.size >= CODE_CACHE_LIMIT) codeCache.delete(codeCache.keys().next().value as string);
  codeCache.set(key, html);
  return html;
}

// The blocks of the answer being rendered (rendering is synchronous) and the
// render's own placeholder mark, which answer text cannot guess.
let blocks: string[] = [];
let mark = '';

const chatMarked = new Marked({
  gfm: true,
  breaks: false,
  async: false,
  renderer: {
    code({ text, lang }: Tokens.Code): string {
      blocks.push(highlightBlock(text.replace(/\n$/, ''), lang));
      return `<pre data-ask-block="${mark}-${blocks.length - 1}"></pre>\n`;
    },
  },
});

function newMark(): string {
  const bytes = new Uint8Array(9);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

const vaultMarked = new Marked({ gfm: true, breaks: true, async: false });

// Tags DOMPurify keeps by default that have no place in an answer or a note.
const FORBID_TAGS = ['style', 'form', 'button', 'textarea', 'select'];
const FORBID_ATTR = ['style'];

/** Link schemes the shell opens in the system browser. */
const EXTERNAL_SCHEMES = new Set(['http', 'https', 'mailto', 'tel']);

// The vault's address rule: DOMPurify's own schemes plus vault and blob. Data
// addresses are left to DOMPurify's media rule, which admits them on image and
// media sources only, never on links.
const VAULT_URI = /^(?:(?:ftps?|https?|mailto|tel|callto|sms|cid|xmpp|vault|blob):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

// The characters DOMPurify ignores when it reads an address.
const ADDRESS_BLANKS = /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g;

function schemeOf(address: string): string | null {
  const m = /^([a-z][a-z0-9+.-]*):/i.exec(address.replace(ADDRESS_BLANKS, ''));
  return m ? m[1].toLowerCase() : null;
}

/**
 * The answers' element rule, for DOMPurify's "afterSanitizeAttributes" hook:
 * web, mail and phone links open outside the app window ("_blank", which the
 * shell hands to the system browser), vault links stay only when `allowVault`,
 * every other address is dropped (the link text stays), and inputs other than
 * read-only task-list checkboxes go.
 */
export function guardElement(node: Element, allowVault = false): void {
  const tag = node.nodeName.toLowerCase();
  if (tag === 'input') {
    // GFM task lists are the only inputs markdown makes; they are read-only.
    if ((node.getAttribute('type') ?? '').toLowerCase() !== 'checkbox') node.remove();
    else node.setAttribute('disabled', '');
    return;
  }
  if (tag !== 'a' && tag !== 'area') return;
  const attr = node.hasAttribute('href') ? 'href' : node.hasAttribute('xlink:href') ? 'xlink:href' : null;
  const address = attr ? node.getAttribute(attr) ?? '' : '';
  const scheme = attr ? schemeOf(address) : null;
  if (scheme && EXTERNAL_SCHEMES.has(scheme)) {
    node.setAttribute('target', '_blank');
    node.setAttribute('rel', 'noopener noreferrer');
    return;
  }
  node.removeAttribute('target');
  if (attr && !(allowVault && scheme === 'vault')) {
    // Relative, fragment, blob and other addresses would navigate the app
    // window itself (a fragment even changes the route); the text stays.
    node.removeAttribute('href');
    node.removeAttribute('xlink:href');
  }
}

const CHAT_CONFIG: Config = { ADD_ATTR: ['target', 'rel'], FORBID_TAGS, FORBID_ATTR };
const VAULT_CONFIG: Config = { ADD_ATTR: ['target'], FORBID_TAGS, FORBID_ATTR, ALLOWED_URI_REGEXP: VAULT_URI };

// Each flavour has a purifier of its own with its rules set once: rules handed
// to every call are read again each time, which a streamed answer drawn every
// frame pays for on each frame. One that answers the sanitised nodes
// themselves (AS_NODES) rather than their markup is a flavour of its own.
const purifiers = new Map<string, Purifier>();
function purifier(allowVault: boolean, asNodes = false): Purifier {
  const key = `${allowVault ? 'vault' : 'chat'}${asNodes ? '-nodes' : ''}`;
  let p = purifiers.get(key);
  if (!p) {
    p = DOMPurify(window);
    const config = allowVault ? VAULT_CONFIG : CHAT_CONFIG;
    p.setConfig(asNodes ? { ...config, RETURN_DOM_FRAGMENT: true } : config);
    p.addHook('afterSanitizeAttributes', (node) => guardElement(node as Element, allowVault));
    purifiers.set(key, p);
  }
  return p;
}

/** HTML sanitised by the answers' rules (the renderer's own sanitiser). */
export function sanitizeAnswerHtml(html: string): string {
  return purifier(false).sanitize(html) as string;
}

/** HTML as nodes, parsed inert (nothing loads or runs). */
export function htmlNodes(html: string): DocumentFragment {
  const t = document.createElement('template');
  t.innerHTML = html;
  return t.content;
}

/** An assistant answer as sanitised HTML, code highlighted; never throws. */
export function renderMarkdown(text: string | null | undefined): string {
  const src = text ?? '';
  try {
    blocks = [];
    mark = newMark();
    const html = sanitizeAnswerHtml(chatMarked.parse(src) as string);
    const done = blocks;
    const placeholder = new RegExp(`<pre data-ask-block="${mark}-(\\d+)"></pre>`, 'g');
    return html.replace(placeholder, (_, i: string) => done[Number(i)] ?? '');
  } catch {
    try {
      return sanitizeAnswerHtml(escapeText(src));
    } catch {
      return escapeText(src);
    }
  } finally {
    blocks = [];
  }
}

/**
 * `renderMarkdown` as the sanitised nodes, for drawing straight into the
 * page: the sanitiser's own tree is kept rather than written out as markup
 * and parsed again, which costs a streamed answer the most of each drawing.
 * Never throws.
 */
export function renderMarkdownNodes(text: string | null | undefined): DocumentFragment {
  const src = text ?? '';
  try {
    blocks = [];
    mark = newMark();
    const nodes = purifier(false, true).sanitize(chatMarked.parse(src) as string) as unknown as DocumentFragment;
    const done = blocks;
    if (done.length > 0) {
      for (const pre of Array.from(nodes.querySelectorAll('pre[data-ask-block]'))) {
        const m = /^([0-9a-f]+)-(\d+)$/.exec(pre.getAttribute('data-ask-block') ?? '');
        if (m && m[1] === mark && done[Number(m[2])] !== undefined) pre.replaceWith(htmlNodes(done[Number(m[2])]));
      }
    }
    return nodes;
  } catch {
    return htmlNodes(renderMarkdown(src));
  } finally {
    blocks = [];
  }
}

/** Vault markdown as sanitised HTML with line breaks kept; vault addresses stay for hydrating. */
export function renderVaultMarkdown(text: string | null | undefined): string {
  const html = vaultMarked.parse(text ?? '') as string;
  return purifier(true).sanitize(html) as string;
}
