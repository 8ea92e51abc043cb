// @vitest-environment jsdom
import { h, render } from 'preact';
import { describe, expect, it } from 'vitest';
import { installSameTextGuard } from './same-text';

describe('installSameTextGuard', () => {
  it('keeps a re-render from rewriting zero and empty texts, and still writes what changed', async () => {
    installSameTextGuard();
    installSameTextGuard(); // a second call changes nothing
    const root = document.createElement('div');
    document.body.append(root);
    const View = ({ n, label }: { n: number; label: string }) => h('div', null, h('span', null, 0, '%'), label, h('b', null, `x${n}`));
    render(h(View, { n: 1, label: '' }), root);
    const seen: string[] = [];
    const observer = new MutationObserver((records) => records.forEach((r) => seen.push((r.target as Text).data)));
    observer.observe(root, { subtree: true, characterData: true });
    render(h(View, { n: 2, label: '' }), root);
    render(h(View, { n: 2, label: 'Saved' }), root);
    await Promise.resolve();
    observer.disconnect();
    expect(seen).toEqual(['x2', 'Saved']);

    const t = document.createTextNode('a');
    t.data = null as unknown as string;
    expect(t.data).toBe('');
    render(null, root);
  });
});
