// A code block: its language and its code, both changed live. Tab writes two
// spaces; there is no outdent.
import { useRef } from 'preact/hooks';
import type { EditorCore } from './editor-core';
import { lineCount, useLiveValue } from './live-value';
import type { Block } from './note-document';

export function CodeBlock({ core, block }: { core: EditorCore; block: Block }) {
  const lang = useRef<HTMLInputElement | null>(null);
  const code = useRef<HTMLTextAreaElement | null>(null);
  useLiveValue(lang, block.lang ?? '');
  useLiveValue(code, block.text);

  const setCode = (el: HTMLTextAreaElement) => {
    el.rows = lineCount(el.value);
    core.liveChange(block.id, (b) => {
      b.text = el.value;
    });
  };
  return (
    <div class="bn-code">
      <div class="bn-code-head">
        <input
          ref={lang}
          class="bn-code-lang"
          placeholder="language"
          spellcheck={false}
          defaultValue={block.lang ?? ''}
          onInput={(e) => {
            const value = e.currentTarget.value;
            core.liveChange(block.id, (b) => {
              b.lang = value;
            });
          }}
        />
      </div>
      <textarea
        ref={code}
        class="bn-code-ta"
        placeholder="Code…"
        spellcheck={false}
        rows={lineCount(block.text)}
        defaultValue={block.text}
        onInput={(e) => setCode(e.currentTarget)}
        onKeyDown={(e) => {
          if (e.key !== 'Tab' || e.ctrlKey || e.metaKey || e.altKey) return;
          e.preventDefault();
          const el = e.currentTarget;
          el.setRangeText('  ', el.selectionStart, el.selectionEnd, 'end');
          setCode(el);
        }}
      />
    </div>
  );
}
