// One cell of the list grid, by column type. A cell commits its text on the
// grid's keys, when it loses the focus and when the page goes; the grid
// stores it at the row's stored index. Moving between cells is the grid's: a cell only says which way.
//
// Only the active cell draws its real field (text, date or select); the others
// show their text in a focusable box that turns into the field when it takes
// the focus. A window of rows is redrawn on every filter key and sort, and a
// form field costs the browser several times what its text does.
import type { ComponentChildren, JSX } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { registerCommit } from '../foundation/page-flush';
import { commitDateField, dateFieldValue, dateShown, normalizeAmount, validateCell } from './list-cell-values';
import type { ListColumn } from './typed-list';

export interface CellProps {
  column: ListColumn;
  value: string;
  /** Visible row position and column index, for the grid's moves. */
  pos: number;
  col: number;
  onCommit: (text: string) => void;
  onMove: (rowStep: number, colStep: number) => void;
  onActive: () => void;
  /** The active cell: it draws its field. */
  live: boolean;
}

type Key = JSX.TargetedKeyboardEvent<HTMLElement>;

/** The move a key asks for in a text, date or select cell, or null when the field keeps it. */
function keyMove(e: Key, kind: 'text' | 'date' | 'select'): [number, number] | null {
  switch (e.key) {
    case 'Enter':
      return [1, 0];
    case 'Tab':
      return [0, e.shiftKey ? -1 : 1];
    case 'ArrowDown':
      return [1, 0];
    case 'ArrowUp':
      return [-1, 0];
    case 'ArrowLeft':
    case 'ArrowRight': {
      if (kind === 'select') return [0, e.key === 'ArrowLeft' ? -1 : 1];
      if (kind === 'date') return null;
      const field = e.currentTarget as HTMLInputElement;
      const { selectionStart: start, selectionEnd: end } = field;
      if (start === null || start !== end) return null;
      if (e.key === 'ArrowLeft') return start === 0 ? [0, -1] : null;
      return start === field.value.length ? [0, 1] : null;
    }
  }
  return null;
}

// A select shown as its text must open its list on the click that draws it;
// where the engine cannot open one from script, select cells keep their field.
const SELECT_OPENS = typeof HTMLSelectElement === 'function' && 'showPicker' in HTMLSelectElement.prototype;

/**
 * What a cell that is not drawing its field needs: the box it shows, and a
 * layout effect that focuses the field once the box taking the focus has made
 * the cell active. A select opened by the pointer opens its list as well.
 */
function useShownBox<T extends HTMLInputElement | HTMLSelectElement>(props: CellProps) {
  const field = useRef<T>(null);
  const grab = useRef<'key' | 'pointer' | null>(null);
  const pointer = useRef(false);
  useLayoutEffect(() => {
    const how = grab.current;
    grab.current = null;
    const el = field.current;
    if (!props.live || !how || !el) return;
    el.focus();
    if (el instanceof HTMLInputElement && el.type === 'text') el.select();
    if (how === 'pointer' && el instanceof HTMLSelectElement) {
      try {
        el.showPicker();
      } catch {
        // An engine without it: the select is focused and opens on the next click or key.
      }
    }
  }, [props.live]);
  const box = (cls: string, content: ComponentChildren) => (
    <div
      class={cls + ' ls3-shown'}
      tabIndex={0}
      data-pos={props.pos}
      data-col={props.col}
      onPointerDown={() => (pointer.current = true)}
      onFocus={() => {
        grab.current = pointer.current ? 'pointer' : 'key';
        pointer.current = false;
        props.onActive();
      }}
    >
      {content}
    </div>
  );
  return { field, box };
}

export function ListCell(props: CellProps) {
  const { column } = props;
  if (column.type === 'checkbox') return <CheckboxCell {...props} />;
  if (column.type === 'select') return <SelectCell {...props} />;
  // A date the field cannot show (‘next week’) stays editable as text, so it is never lost.
  const asDate = column.type === 'date' && (props.value.trim() === '' || dateFieldValue(props.value) !== '');
  return <FieldCell {...props} asDate={asDate} />;
}

function FieldCell(props: CellProps & { asDate: boolean }) {
  const { column, value, asDate } = props;
  const [text, setText] = useState(asDate ? dateFieldValue(value) : value);
  const [message, setMessage] = useState<string | undefined>(undefined);
  const textRef = useRef(text);
  const dirty = useRef(false);
  const skipBlur = useRef(false);
  const ownCommit = useRef<string | null>(null);
  const seen = useRef({ value, type: column.type });
  const { field, box } = useShownBox<HTMLInputElement>(props);

  // A stored value changed by anything but this cell's own commit resets it.
  useLayoutEffect(() => {
    const before = seen.current;
    seen.current = { value, type: column.type };
    if (before.value === value && before.type === column.type) return;
    if (before.type === column.type && ownCommit.current === value) return;
    ownCommit.current = null;
    dirty.current = false;
    const shown = asDate ? dateFieldValue(value) : value;
    textRef.current = shown;
    setText(shown);
    setMessage(undefined);
  }, [value, column.type, asDate]);

  const set = (next: string) => {
    textRef.current = next;
    setText(next);
  };

  const commit = () => {
    if (!dirty.current) return;
    dirty.current = false;
    let next = textRef.current;
    if (asDate) next = commitDateField(value, next);
    else if (column.type === 'number' || column.type === 'money') next = normalizeAmount(next);
    if (!asDate) set(next);
    setMessage(validateCell(column, next));
    if (next !== value) {
      ownCommit.current = next;
      props.onCommit(next);
    }
  };
  // A page that goes (the window closes, the organisation switches) commits
  // the text being typed as leaving the field would; only the active cell has one.
  const latestCommit = useRef(commit);
  latestCommit.current = commit;
  useLayoutEffect(() => (props.live ? registerCommit(() => latestCommit.current()) : undefined), [props.live]);

  const onKeyDown = (e: Key) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      dirty.current = false;
      skipBlur.current = true;
      set(asDate ? dateFieldValue(value) : value);
      setMessage(undefined);
      (e.currentTarget as HTMLElement).blur();
      return;
    }
    const move = keyMove(e, asDate ? 'date' : 'text');
    if (!move) return;
    e.preventDefault();
    commit();
    props.onMove(move[0], move[1]);
  };

  const numeric = column.type === 'number' || column.type === 'money';
  const placeholder = column.type === 'money' ? '0.00' : column.type === 'url' ? 'https://…' : undefined;
  const error = message && (
    <div class="ls3-cellerr" role="alert">
      <Icon name="alert" size={12} glow={false} /> {message}
    </div>
  );
  if (!props.live) {
    const shown = asDate ? dateShown(text) : text;
    return (
      <>
        {box('ls3-in', shown !== '' ? shown : placeholder && <span class="ls3-ph">{placeholder}</span>)}
        {error}
      </>
    );
  }
  return (
    <>
      <input
        ref={field}
        class="ls3-in"
        type={asDate ? 'date' : 'text'}
        value={text}
        data-pos={props.pos}
        data-col={props.col}
        inputMode={numeric ? 'decimal' : column.type === 'url' ? 'url' : undefined}
        placeholder={placeholder}
        style={numeric ? { textAlign: 'right' } : undefined}
        onFocus={props.onActive}
        onInput={(e) => {
          dirty.current = true;
          set((e.currentTarget as HTMLInputElement).value);
          setMessage(undefined);
          if (asDate) commit();
        }}
        onChange={() => {
          if (asDate) commit();
        }}
        onKeyDown={onKeyDown}
        onBlur={() => {
          if (skipBlur.current) {
            skipBlur.current = false;
            return;
          }
          commit();
        }}
      />
      {error}
    </>
  );
}

export function CheckboxCell(props: CellProps) {
  const on = props.value === 'true';
  const toggle = () => props.onCommit(on ? 'false' : 'true');
  return (
    <button
      type="button"
      class={'ls3-check' + (on ? ' is-on' : '')}
      role="checkbox"
      aria-checked={on}
      data-pos={props.pos}
      data-col={props.col}
      onFocus={props.onActive}
      onClick={toggle}
      onKeyDown={(e) => {
        const moves: Record<string, [number, number]> = {
          ArrowDown: [1, 0],
          ArrowUp: [-1, 0],
          ArrowLeft: [0, -1],
          ArrowRight: [0, 1],
        };
        if (e.key === ' ') {
          e.preventDefault();
          toggle();
        } else if (e.key === 'Enter') {
          e.preventDefault();
          toggle();
          props.onMove(1, 0);
        } else if (e.key === 'Tab') {
          e.preventDefault();
          props.onMove(0, e.shiftKey ? -1 : 1);
        } else if (moves[e.key]) {
          e.preventDefault();
          props.onMove(...moves[e.key]);
        }
      }}
    >
      {on && <Icon name="check" size={14} glow={false} />}
    </button>
  );
}

function SelectCell(props: CellProps) {
  const { column, value } = props;
  const options = column.options ?? [];
  const extra = value !== '' && !options.includes(value);
  const { field, box } = useShownBox<HTMLSelectElement>(props);
  if (!props.live && SELECT_OPENS) {
    return box(
      'ls3-select',
      <>
        <span class="ls3-select-text">{value === '' ? '—' : value}</span>
        <Icon name="chevron-down" size={12} glow={false} />
      </>,
    );
  }
  return (
    <select
      ref={field}
      class="ls3-select"
      value={value}
      data-pos={props.pos}
      data-col={props.col}
      onFocus={props.onActive}
      onChange={(e) => {
        const next = (e.currentTarget as HTMLSelectElement).value;
        if (next !== value) props.onCommit(next);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          (e.currentTarget as HTMLElement).blur();
          return;
        }
        const move = keyMove(e, 'select');
        if (!move) return;
        e.preventDefault();
        props.onMove(move[0], move[1]);
      }}
    >
      <option value="">—</option>
      {options.map((o) => (
        <option key={o} value={o}>
          {o}
        </option>
      ))}
      {extra && <option value={value}>{value}</option>}
    </select>
  );
}
