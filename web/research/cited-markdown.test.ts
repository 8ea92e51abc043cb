// @vitest-environment jsdom
// Citation buttons only in an answer's text, sources opened by number, the
// brief's file name and its download.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderMarkdown } from '../foundation/markdown';
import { StreamedMarkdown } from '../foundation/streamed-markdown';
import { openRequest } from '../foundation/open-requests';
import { toastText } from '../foundation/toast';
import { briefFileName, downloadBrief, openCitation, renderCitedMarkdown } from './cited-markdown';
import type { BriefSource } from './briefs';
import { installFakeIpc } from '../foundation/testing/fake-ipc';

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const html = (text: string) => {
  const el = document.createElement('div');
  el.innerHTML = renderCitedMarkdown(text);
  return el;
};
const cites = (el: Element) => [...el.querySelectorAll('button.rs-cite')].map((b) => [b.getAttribute('data-cite'), b.getAttribute('title'), b.textContent, b.getAttribute('type')]);

describe('renderCitedMarkdown', () => {
  it.each([
    ['a mark in text', 'Latency fell [1] and rose [23].', [['1', 'Source 1', '1', 'button'], ['23', 'Source 23', '23', 'button']]],
    ['four digits are no mark', 'See [1234] and [12].', [['12', 'Source 12', '12', 'button']]],
    ['inline code stays', 'Use `arr[1]` here [2].', [['2', 'Source 2', '2', 'button']]],
    ['a fenced block stays', '```js\nconst x = arr[1];\n```\n\nDone [3].', [['3', 'Source 3', '3', 'button']]],
    ['a link text and its title stay', 'Read [the [4] post](https://a.example "see [2]") now [1].', [['1', 'Source 1', '1', 'button']]],
    ['marks inside emphasis and lists', '- **fast [1]**\n- slow [2]', [['1', 'Source 1', '1', 'button'], ['2', 'Source 2', '2', 'button']]],
  ])('%s', (_, text, expected) => {
    const el = html(text);
    expect(cites(el)).toEqual(expected);
    // Apart from the buttons, the markup is the sanitised render's own.
    for (const b of [...el.querySelectorAll('button.rs-cite')]) b.replaceWith(`[${b.getAttribute('data-cite')}]`);
    const plain = document.createElement('div');
    plain.innerHTML = renderMarkdown(text);
    expect(el.innerHTML).toBe(plain.innerHTML);
  });

  it('keeps a link title holding a mark intact and makes no button of service markup', () => {
    const el = html('[x](https://a.example "t [2]") <button onclick="alert(1)">[5]</button>');
    expect(el.querySelector('a')!.getAttribute('title')).toBe('t [2]');
    expect(el.querySelector('[onclick]')).toBeNull();
    expect(cites(el)).toEqual([['5', 'Source 5', '5', 'button']]);
  });
});

describe('a cited answer streamed block by block', () => {
  // Marks in each kind of block, in code and link titles that must stay text,
  // split across pieces; a definition further down that turns "[1]" into a
  // link; raw HTML across blocks.
  const TEXTS: Record<string, string> = {
    blocks: '# Latency [1]\n\nFell by half [2] and [3].\n\n- **fast [4]**\n- slow [5]\n\n| a | b |\n|---|---|\n| x [6] | `arr[7]` |\n\n```ts\nconst y = arr[8];\n```\n\nRead [the post](https://a.example "see [9]") [10].',
    'a definition further down': 'See [1] and [2].\n\nMore [3].\n\n[1]: https://a.example/doc\n',
    'raw html across blocks': 'a <b> bold [1]\n\nstill [2] bold</b> here\n',
  };

  it.each(Object.entries(TEXTS))('%s: ends on exactly the one-shot render', (_, text) => {
    const whole = html(text).innerHTML;
    for (const size of [1, 3, 17]) {
      const el = document.createElement('div');
      const r = new StreamedMarkdown(el, { render: renderCitedMarkdown });
      for (let at = size; at < text.length; at += size) r.update(text.slice(0, at));
      r.finish(text);
      expect([size, el.innerHTML]).toEqual([size, whole]);
    }
  });

  it('shows the buttons of finished blocks while the last one streams, drawn once', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { render: renderCitedMarkdown });
    r.update('First [1] and `arr[2]`.\n\nSecond [');
    const first = el.querySelector('button.rs-cite');
    expect(cites(el)).toEqual([['1', 'Source 1', '1', 'button']]);
    r.update('First [1] and `arr[2]`.\n\nSecond [3] grows');
    expect(el.querySelector('button.rs-cite')).toBe(first);
    expect(cites(el).map((c) => c[0])).toEqual(['1', '3']);
  });
});

describe('openCitation', () => {
  const sources: BriefSource[] = [
    { n: 1, origin: 'web', title: 'Bench', meta: '', ref: 'HTTPS://bench.example/a' },
    { n: 2, origin: 'vault', title: 'A rather long title that goes on past forty characters', meta: '', ref: 'notes/a.md' },
    { n: 3, origin: 'vault', title: 'Loose note', meta: '', ref: '' },
    { n: 4, origin: 'web', title: 'Script', meta: '', ref: 'javascript:alert(1)' },
  ];

  it('opens web refs in a new window with noopener, vault refs in the viewer, names a source without a ref', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openCitation(sources, 1);
    expect(open).toHaveBeenCalledWith('HTTPS://bench.example/a', '_blank', 'noopener');
    openCitation(sources, 2);
    expect(openRequest.value).toMatchObject({ path: 'notes/a.md', search: 'A rather long title that goes on past fo' });
    openCitation(sources, 3);
    expect(toastText.value).toBe('[3] Loose note');
    openCitation(sources, 9);
    expect(toastText.value).toBe('[3] Loose note');
    expect(open).toHaveBeenCalledTimes(1);
  });

  it('inside the desktop shell, opens a web ref through the shell open command', async () => {
    const shell = installFakeIpc();
    try {
      vi.resetModules();
      const fresh = await import('./cited-markdown');
      const open = vi.spyOn(window, 'open');
      fresh.openCitation(sources, 1);
      await vi.waitFor(() => expect(shell.opened).toEqual(['HTTPS://bench.example/a']));
      expect(shell.calls.map((c) => c.cmd)).toContain('plugin:shell|open');
      expect(open).not.toHaveBeenCalled();
    } finally {
      shell.uninstall();
    }
  });

  it('never opens a ref of another scheme as a web address', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    openCitation(sources, 4);
    expect(open).not.toHaveBeenCalled();
    expect(openRequest.value).toMatchObject({ path: 'javascript:alert(1)' });
  });
});

describe('the brief file', () => {
  it.each([
    ['Streaming voice AI: 2026!', 'streaming-voice-ai-2026.md'],
    ['?!… —', 'brief.md'],
    ['', 'brief.md'],
    ['Ünïcode Über alles', 'n-code-ber-alles.md'],
    ['x'.repeat(70), 'x'.repeat(60) + '.md'],
  ])('%j is saved as %s', (title, name) => expect(briefFileName(title)).toBe(name));

  it('downloads the text under its name and releases the address two seconds later', () => {
    vi.useFakeTimers();
    const made: Blob[] = [];
    URL.createObjectURL = vi.fn((b: Blob) => (made.push(b), 'blob:brief'));
    const revoke = (URL.revokeObjectURL = vi.fn());
    const clicked: Array<[string, string]> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push([this.download, this.getAttribute('href')!]);
    });
    expect(downloadBrief('brief.md', '# Hi')).toBe(true);
    expect(clicked).toEqual([['brief.md', 'blob:brief']]);
    expect(made[0].type).toBe('text/markdown;charset=utf-8');
    expect(document.querySelector('a[download]')).toBeNull();
    vi.advanceTimersByTime(1999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:brief');
  });

  it('answers false when the file cannot be made', () => {
    URL.revokeObjectURL = vi.fn();
    URL.createObjectURL = vi.fn(() => {
      throw new Error('no blobs here');
    });
    expect(downloadBrief('brief.md', 'x')).toBe(false);
  });
});
