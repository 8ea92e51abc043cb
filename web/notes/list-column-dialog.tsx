// The dialog that adds or edits a list column. It has no keys of its own:
// Enter does not save and Escape does not close it.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { dialogColumn } from './list-grid';
import { COLUMN_TYPE_LABELS, COLUMN_TYPES, type ColumnType, type ListColumn } from './typed-list';

export interface ColumnDialogProps {
  /** The column edited; none for a new one. */
  column?: ListColumn;
  canDelete: boolean;
  onSave: (column: ListColumn) => void;
  onDelete: () => void;
  onClose: () => void;
}

export function ColumnDialog({ column, canDelete, onSave, onDelete, onClose }: ColumnDialogProps) {
  const [name, setName] = useState(column?.name ?? '');
  const [type, setType] = useState<ColumnType>(column?.type ?? 'text');
  const [options, setOptions] = useState((column?.options ?? []).join(', '));
  const nameRef = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => nameRef.current?.focus(), []);

  return (
    <div class="ls3-backdrop" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div class="ls3-dialog" role="dialog" aria-modal="true" aria-label={column ? 'Edit column' : 'New column'}>
        <h3>{column ? 'Edit column' : 'New column'}</h3>
        <label class="ls3-field">
          <span>Name</span>
          <input ref={nameRef} value={name} placeholder="Column name" onInput={(e) => setName((e.currentTarget as HTMLInputElement).value)} />
        </label>
        <div class="ls3-field">
          <span>Type</span>
          <div class="ls3-chips">
            {COLUMN_TYPES.map((t) => (
              <button key={t} type="button" class={'ls3-chip' + (t === type ? ' is-on' : '')} aria-pressed={t === type} onClick={() => setType(t)}>
                {COLUMN_TYPE_LABELS[t]}
              </button>
            ))}
          </div>
        </div>
        {type === 'select' && (
          <label class="ls3-field">
            <span>Options (comma-separated)</span>
            <input value={options} placeholder="e.g. Open, In progress, Done" onInput={(e) => setOptions((e.currentTarget as HTMLInputElement).value)} />
          </label>
        )}
        <div class="ls3-actions">
          <button type="button" class="ls3-btn ls3-btn--primary" onClick={() => onSave(dialogColumn(name, type, options))}>
            {column ? 'Save' : 'Add column'}
          </button>
          {column && canDelete && (
            <button type="button" class="ls3-btn ls3-btn--danger" aria-label="Delete column" title="Delete column" onClick={onDelete}>
              <Icon name="trash" size={14} glow={false} />
            </button>
          )}
          <span class="ls3-spacer" />
          <button type="button" class="ls3-btn" onClick={onClose}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}
