// The ✕ at the end of a search or filter field. It shows only while the field
// has text, empties it, and gives the field its focus back so typing goes on.

import type { RefObject } from 'preact';
import { Icon } from './icons';

export interface ClearButtonProps {
  /** The field's text: no button while it is empty. */
  text: string;
  label: string;
  onClear: () => void;
  /** The field that gets the focus after clearing. */
  field?: RefObject<HTMLInputElement>;
  class?: string;
  size?: number;
}

export function ClearButton({ text, label, onClear, field, class: cls = 'w3-clear', size = 12 }: ClearButtonProps) {
  if (!text) return null;
  return (
    <button
      type="button"
      class={cls}
      aria-label={label}
      onClick={() => {
        onClear();
        field?.current?.focus();
      }}
    >
      <Icon name="x" size={size} glow={false} />
    </button>
  );
}
