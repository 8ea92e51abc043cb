// The left pane of Notes: the folders under "notes", each loaded once when it
// is first opened (again once the service answers, when that failed), and the
// tags the note graph found, with a search.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { FilterField } from './filter-field';
import { listVaultFolder, type VaultNode } from '../foundation/vault-index';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { NOTES_FOLDER, noteGraph, noteGraphLoading, tagCounts } from './note-graph';
import { tagLabel, tagsMatching, type NoteSelection } from './notes-list';

const collator = new Intl.Collator();

export interface NotesTreeProps {
  selection: NoteSelection;
  onSelectFolder: (prefix: string) => void;
  onSelectTag: (tag: string) => void;
}

export function NotesTree({ selection, onSelectFolder, onSelectTag }: NotesTreeProps) {
  const [search, setSearch] = useState('');
  const graph = noteGraph.value;
  const loading = noteGraphLoading.value;
  const counts = useMemo(() => tagCounts(), [graph]);
  const matching = useMemo(() => tagsMatching(counts, search), [counts, search]);
  return (
    <div class="w3-tree nt3-tree">
      <FolderNode path={NOTES_FOLDER} label="All notes" depth={0} selection={selection} onSelect={onSelectFolder} openInitially />
      {counts.length > 0 && (
        <div class="nt3-tags">
          <div class="w3-sectionlabel nt3-tagshead">
            Tags {loading && <span class="w3-spin" aria-label="Indexing" />}
          </div>
          <FilterField class="nt3-tagsearch" placeholder="Search tags…" label="Search tags" clearLabel="Clear tag search" value={search} onChange={setSearch} />
          {matching.length === 0 ? (
            <p class="nt3-none">No tags match.</p>
          ) : (
            matching.map(({ tag, count }) => {
              const on = selection.kind === 'tag' && selection.tag === tag;
              return (
                <button type="button" key={tag} class={on ? 'w3-node nt3-tag is-sel' : 'w3-node nt3-tag'} title={tag} aria-current={on || undefined} onClick={() => onSelectTag(tag)}>
                  <Icon name="target" size={14} />
                  <span class="w3-node-name">{tagLabel(tag)}</span>
                  <span class="nt3-count">{count}</span>
                </button>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}

export interface FolderNodeProps {
  path: string;
  label?: string;
  depth: number;
  selection: NoteSelection;
  onSelect: (prefix: string) => void;
  openInitially?: boolean;
}

export function FolderNode({ path, label, depth, selection, onSelect, openInitially }: FolderNodeProps) {
  const [open, setOpen] = useState(!!openInitially);
  const [children, setChildren] = useState<VaultNode[] | null>(null);
  const [failed, setFailed] = useState(false);
  const requested = useRef(false);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  useReloadWhenBack(failed, () => {
    requested.current = false;
    setFailed(false);
  });
  useEffect(() => {
    if (!open || requested.current || failed) return;
    requested.current = true;
    listVaultFolder(path).then(
      (nodes) => {
        if (!alive.current) return;
        const dirs = nodes.filter((n) => n.is_dir && isSafeVaultPath(n.path));
        setChildren(dirs.sort((a, b) => collator.compare(a.name, b.name)));
      },
      () => {
        if (!alive.current) return;
        setChildren([]);
        setFailed(true);
      },
    );
  }, [open, failed]);

  const on = selection.kind === 'folder' && selection.prefix === path;
  const name = label || path.slice(path.lastIndexOf('/') + 1) || path;
  return (
    <>
      <div
        class={`w3-node nt3-folder${on ? ' is-sel' : ''}${open ? ' is-open' : ''}`}
        role="treeitem"
        aria-selected={on}
        aria-expanded={open}
        title={path}
        style={{ paddingLeft: `${8 + 14 * depth}px` }}
        onClick={() => {
          onSelect(path);
          setOpen(true);
        }}
      >
        <button
          type="button"
          class="nt3-caretbtn"
          aria-label={open ? 'Collapse' : 'Expand'}
          onClick={(e) => {
            e.stopPropagation();
            setOpen(!open);
          }}
        >
          <Icon name="chevron" size={12} class={open ? 'w3-node-caret is-open' : 'w3-node-caret'} glow={false} />
        </button>
        <Icon name="folder" size={15} />
        <span class="w3-node-name">{name}</span>
      </div>
      {open &&
        children?.map((child) => (
          <FolderNode key={child.path} path={child.path} depth={depth + 1} selection={selection} onSelect={onSelect} />
        ))}
    </>
  );
}
