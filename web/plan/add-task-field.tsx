// The one-line field that adds a task to a list section or a board column:
// it takes the focus when it opens; Enter or leaving it commits, Escape
// empties and closes it. Its text lives with the owner, so it outlasts the
// field being drawn again.

import type { JSX } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

export interface AddTaskFieldProps {
  value: string;
  onInput(text: string): void;
  /** The typed text, once: the owner closes the field and adds the task. */
  onCommit(text: string): void;
  /** Escape: the owner empties and closes the field. */
  onCancel(): void;
  class?: string;
}

export function AddTaskField({ value, onInput, onCommit, onCancel, class: cls }: AddTaskFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  // Set once the field has committed or been cancelled: the blur that
  // follows its removal must not commit a second time.
  const ended = useRef(false);
  const text = useRef(value);
  text.current = value;

  // Before the next paint, so keys typed right after the click land here.
  useLayoutEffect(() => {
    input.current?.focus();
  }, []);

  const commit = () => {
    if (ended.current) return;
    ended.current = true;
    onCommit(input.current?.value ?? text.current);
  };

  return (
    <input
      ref={input}
      class={cls ?? 'pl-addinput'}
      type="text"
      placeholder="Task title…"
      value={value}
      autoComplete="off"
      spellcheck={false}
      onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => onInput(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
        } else if (e.key === 'Escape') {
          // The field's own Escape: nothing else on the page acts on it.
          e.preventDefault();
          e.stopPropagation();
          ended.current = true;
          onCancel();
        }
      }}
      onBlur={commit}
    />
  );
}
