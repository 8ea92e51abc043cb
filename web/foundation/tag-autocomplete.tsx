// The tag input: a text field with a menu of known tags that match what is
// typed, driven by the arrow keys, Enter, Tab and Escape. It remembers nothing
// itself; its owner calls `rememberTags` when it stores the item's tags.

import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { knownTags, suggestTags } from './tags';

export interface TagAutocompleteProps {
  value: string;
  onInput: (text: string) => void;
  onPick: (tag: string) => void;
  onEnterFreeText?: (text: string) => void;
  exclude?: readonly string[];
  placeholder?: string;
  inputClass?: string;
  autoFocus?: boolean;
  onKeyDown?: (e: KeyboardEvent) => void;
  onBlur?: (e: FocusEvent) => void;
}

const MENU_LIMIT = 8;

export function TagAutocomplete(props: TagAutocompleteProps) {
  const { value, onInput, onPick, onEnterFreeText, exclude, placeholder, inputClass, autoFocus, onKeyDown, onBlur } = props;
  const input = useRef<HTMLInputElement>(null);
  const [open, setOpen] = useState(false);
  const [hi, setHi] = useState(-1);

  // Reading knownTags here subscribes the view, so new tags show at once.
  const tags = knownTags.value;
  const excludeKey = (exclude ?? []).join('\u0000');
  const suggestions = useMemo(() => suggestTags(value, exclude ?? [], MENU_LIMIT), [value, excludeKey, tags]);
  const shown = open && suggestions.length > 0;

  useEffect(() => setHi(-1), [value]);
  // Before the next paint, so keys typed right after opening land in the field.
  useLayoutEffect(() => {
    if (autoFocus) input.current?.focus();
  }, []);

  const pick = (tag: string) => {
    onPick(tag);
    onInput('');
    setOpen(false);
    setHi(-1);
    input.current?.focus();
  };

  const handleKey = (e: KeyboardEvent) => {
    const n = suggestions.length;
    let handled = true;
    if (e.key === 'ArrowDown' && n > 0) {
      setOpen(true);
      setHi(Math.min(hi + 1, n - 1));
    } else if (e.key === 'ArrowUp' && n > 0) {
      setOpen(true);
      setHi(Math.max(hi - 1, -1));
    } else if (e.key === 'Enter') {
      if (shown && hi >= 0 && hi < n) pick(suggestions[hi]);
      else if (value.trim()) {
        onEnterFreeText?.(value.trim());
        onInput('');
        setOpen(false);
        setHi(-1);
      }
    } else if (e.key === 'Tab' && shown && hi >= 0 && hi < n) {
      pick(suggestions[hi]);
    } else if (e.key === 'Escape' && open) {
      setOpen(false);
      setHi(-1);
    } else {
      handled = false;
    }
    if (handled) {
      e.preventDefault();
      e.stopPropagation();
    } else {
      onKeyDown?.(e);
    }
  };

  return (
    <div class="tagac">
      <input
        ref={input}
        class={inputClass}
        value={value}
        placeholder={placeholder}
        autoComplete="off"
        spellcheck={false}
        onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => {
          onInput(e.currentTarget.value);
          setOpen(true);
        }}
        onFocus={() => setOpen(true)}
        onBlur={(e) => onBlur?.(e)}
        onKeyDown={handleKey}
      />
      {shown && (
        <div class="tagac-menu" role="listbox" onMouseDown={(e) => e.preventDefault()}>
          {suggestions.map((tag, i) => (
            <button
              type="button"
              key={tag}
              role="option"
              aria-selected={i === hi}
              class={i === hi ? 'tagac-item is-hi' : 'tagac-item'}
              onMouseEnter={() => setHi(i)}
              onClick={() => pick(tag)}
            >
              {tag}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
