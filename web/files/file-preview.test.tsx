// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, it, vi } from 'vitest';

// Each text load waits for the test to answer it.
const held = new Map<string, (text: string) => void>();
vi.mock('./preview-load', () => ({
  loadPreviewText: (path: string) => new Promise<string>((resolve) => held.set(path, resolve)),
  loadPreviewImage: () => new Promise<string>(() => {}),
}));

const { FilePreview } = await import('./file-preview');

it('shows a new path as loading until its own text arrives, never the last file under its name', async () => {
  const host = document.createElement('div');
  const props = { onOpen() {}, onCopy() {}, onDelete() {} };
  const body = () => host.querySelector('.fl3-preview-text')?.textContent ?? (host.querySelector('[aria-label="Loading preview"]') ? 'loading' : null);

  act(() => render(<FilePreview path="a.txt" {...props} />, host));
  await act(async () => held.get('a.txt')!('alpha'));
  expect(body()).toBe('alpha');

  act(() => {
    render(<FilePreview path="b.txt" {...props} />, host);
    // Drawn for the new path; its effect has not run yet.
    expect(host.querySelector('h3')!.textContent).toBe('b.txt');
    expect(body()).toBe('loading');
  });
  await act(async () => held.get('a.txt')!('late alpha'));
  expect(body()).toBe('loading');
  await act(async () => held.get('b.txt')!('beta'));
  expect(body()).toBe('beta');
  render(null, host);
});
