// The Notes surface's filter fields (the note filter and the tag search): the
// search icon, the field and its clear button.

import { ClearButton } from '../foundation/clear-button';
import { Icon } from '../foundation/icons';

export interface FilterFieldProps {
  class: string;
  placeholder: string;
  label: string;
  clearLabel: string;
  value: string;
  onChange: (text: string) => void;
}

export function FilterField({ class: cls, placeholder, label, clearLabel, value, onChange }: FilterFieldProps) {
  return (
    <div class={`w3-search ${cls}`}>
      <Icon name="search" size={14} />
      <input class="w3-input" placeholder={placeholder} aria-label={label} value={value} onInput={(e) => onChange((e.currentTarget as HTMLInputElement).value)} />
      <ClearButton text={value} label={clearLabel} onClear={() => onChange('')} />
    </div>
  );
}
