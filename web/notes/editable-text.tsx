// One editable text field of a block: a content-editable element whose HTML
// the editor sets (never Preact, which would fight the caret). A text from
// outside replaces the content only while the field does not have the focus.
// Its events are heard once for all fields, at the editor's root.
import { useCallback, useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import type { EditorCore } from './editor-core';
import { showHtml, shownHtml } from './field-html';
import { inlineToHtml } from './inline-markdown';

export interface EditableTextProps {
  core: EditorCore;
  id: string;
  text: string;
  /** The field's own class, beside "bn-editable". */
  kind: string;
  placeholder: string;
}

export function EditableText({ core, id, text, kind, placeholder }: EditableTextProps) {
  const ref = useRef<HTMLDivElement | null>(null);
  const html = useMemo(() => inlineToHtml(text), [text]);

  const setRef = useCallback(
    (el: HTMLDivElement | null) => {
      core.registerField(id, el, ref.current);
      ref.current = el;
    },
    [core, id],
  );

  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el !== el.ownerDocument.activeElement && shownHtml(el) !== html) showHtml(el, html);
  }, [html]);

  return (
    <div
      ref={setRef}
      class={`bn-editable ${kind}`}
      contentEditable
      role="textbox"
      spellcheck
      data-ph={placeholder}
    />
  );
}
