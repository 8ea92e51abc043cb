// The folder tree of the Files surface. The root "Vault" starts open; a node
// lists its child folders the first time it is opened, once (a failed listing
// gives none). The ancestors of the folder shown are opened, so the tree
// always reveals where the table is.

import { useEffect, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { isUnder, nameOf } from './files-model';
import { listFolderRows } from './files-state';

type Children = readonly string[] | 'loading';

export interface FolderTreeProps {
  /** The folder shown; none is marked while it is null (the recent mode). */
  selected: string | null;
  /** The folder the table shows, whose ancestors are opened. */
  current: string;
  /** Paths a deletion removed. */
  deleted: readonly string[];
  onPick: (path: string) => void;
}

const INDENT_BASE = 8;
const byName = new Intl.Collator();
const INDENT_STEP = 14;

function ancestorsOf(path: string): string[] {
  const out = [''];
  const parts = path.split('/').filter(Boolean);
  for (let i = 1; i <= parts.length; i++) out.push(parts.slice(0, i).join('/'));
  return out;
}

export function FolderTree({ selected, current, deleted, onPick }: FolderTreeProps) {
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set(['']));
  const [children, setChildren] = useState<ReadonlyMap<string, Children>>(() => new Map());
  const requested = useRef(new Set<string>());
  const [failed, setFailed] = useState<ReadonlySet<string>>(() => new Set());
  const [attempt, setAttempt] = useState(0);

  useReloadWhenBack(failed.size > 0, () => {
    for (const path of failed) requested.current.delete(path);
    setFailed(new Set());
    setAttempt((n) => n + 1);
  });

  // Loads, once, the child folders of every open node.
  useEffect(() => {
    for (const path of open) {
      if (requested.current.has(path)) continue;
      requested.current.add(path);
      setChildren((m) => new Map(m).set(path, 'loading'));
      listFolderRows(path).then(
        (rows) => {
          const dirs = rows.filter((r) => r.is_dir).map((r) => r.path).sort((a, b) => byName.compare(nameOf(a), nameOf(b)));
          setChildren((m) => new Map(m).set(path, dirs));
        },
        () => {
          setChildren((m) => new Map(m).set(path, []));
          setFailed((f) => new Set(f).add(path));
        },
      );
    }
  }, [open, attempt]);

  useEffect(() => {
    const wanted = ancestorsOf(current).filter((p) => !open.has(p));
    if (wanted.length) setOpen((s) => new Set([...s, ...wanted]));
  }, [current]);

  useEffect(() => {
    if (deleted.length === 0) return;
    setChildren((m) => {
      let changed = false;
      const next = new Map(m);
      for (const [path, kids] of m) {
        if (kids === 'loading') continue;
        const kept = kids.filter((k) => !deleted.some((g) => isUnder(k, g)));
        if (kept.length !== kids.length) {
          next.set(path, kept);
          changed = true;
        }
      }
      return changed ? next : m;
    });
  }, [deleted]);

  const toggle = (path: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  const node = (path: string, label: string, level: number) => {
    const isOpen = open.has(path);
    const kids = children.get(path);
    return (
      <li key={path} role="treeitem" aria-expanded={isOpen} aria-selected={selected === path}>
        <div
          class={`w3-node fl3-node${selected === path ? ' is-sel' : ''}${isOpen ? ' is-open' : ''}`}
          style={{ paddingLeft: `${INDENT_BASE + INDENT_STEP * level}px` }}
          data-folder={path}
        >
          <button
            type="button"
            class={`fl3-caret${Array.isArray(kids) && kids.length === 0 ? ' is-leaf' : ''}`}
            aria-label={isOpen ? `Close ${label}` : `Open ${label}`}
            onClick={() => toggle(path)}
          >
            <Icon name="chevron" size={12} glow={false} class={`w3-node-caret${isOpen ? ' is-open' : ''}`} />
          </button>
          <button
            type="button"
            class="fl3-nodebtn"
            onClick={() => {
              onPick(path);
              if (!isOpen) toggle(path);
            }}
          >
            <Icon name="folder" size={15} glow={false} />
            <span class="w3-node-name">{label}</span>
          </button>
        </div>
        {isOpen && Array.isArray(kids) && kids.length > 0 && (
          <ul role="group">{kids.map((k) => node(k, nameOf(k), level + 1))}</ul>
        )}
      </li>
    );
  };

  return (
    <ul class="w3-tree fl3-tree-list" role="tree" aria-label="Folders">
      {node('', 'Vault', 0)}
    </ul>
  );
}
