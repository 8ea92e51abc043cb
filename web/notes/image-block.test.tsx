// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import type { EditorCore } from './editor-core';
import { ImageBlock } from './image-block';

const host = document.body.appendChild(document.createElement('div'));
afterEach(() => act(() => render(null, host)));

it.each<[string, string | null]>([
  ['https://x.io/a.png', 'https://x.io/a.png'],
  ['data:image/png;base64,iVBO', 'data:image/png;base64,iVBO'],
  ['javascript:alert(1)', null],
  ['data:text/html,<b>x</b>', null],
  ['/api/mobile/vault/file?path=..%2Fx', null],
])('an image block at %j loads %j', (address, src) => {
  const block = { id: 'b1', type: 'image' as const, text: address, rows: [['the alt']] };
  act(() => render(<ImageBlock core={{} as EditorCore} block={block} />, host));
  const img = host.querySelector('.bn-image img')!;
  expect(img.getAttribute('src')).toBe(src);
  expect(img.getAttribute('alt')).toBe('the alt');
  expect(block.text).toBe(address);
});
