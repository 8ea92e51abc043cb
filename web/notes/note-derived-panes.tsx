// What the note page draws from the whole body: the outline tool, the
// statistics line and the links panel. Each follows the page's text as it was
// when the typing last paused (a signal the page sets) and draws on its own,
// so a pause draws these three and nothing else of the page.
import type { ReadonlySignal } from '@preact/signals';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { parseBlockDocument } from './note-blocks';
import { backlinksTo, noteName, resolveNote, wikiTargets, type NoteGraphEntry } from './note-graph';
import { noteStatistics, outlineOf } from './note-page-model';

/** The text the panes follow: the signal's value, taken into state so a change draws in the same task. */
function useFollowed(source: ReadonlySignal<string>): string {
  const [text, setText] = useState(() => source.peek());
  useEffect(() => source.subscribe(setText), [source]);
  return text;
}

export function OutlineTool({ source, open, onToggle, onGo }: { source: ReadonlySignal<string>; open: boolean; onToggle: () => void; onGo: (index: number) => void }) {
  const text = useFollowed(source);
  const outline = useMemo(() => outlineOf(parseBlockDocument(text).blocks), [text]);
  return (
    <div class="np-outline-wrap">
      <button
        type="button"
        class={open ? 'np-tool is-on' : 'np-tool'}
        title="Outline"
        aria-label="Outline"
        aria-pressed={open}
        disabled={outline.length === 0}
        onClick={onToggle}
      >
        <Icon name="list" size={16} />
      </button>
      {open && outline.length > 0 && (
        <div class="np-toc" role="menu">
          {outline.map((entry) => (
            <button type="button" key={entry.index} class={`np-toc-item np-toc-l${entry.level}`} onClick={() => onGo(entry.index)}>
              {entry.text}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function NoteStats({ source }: { source: ReadonlySignal<string> }) {
  const text = useFollowed(source);
  const stats = useMemo(() => noteStatistics(text), [text]);
  return (
    <div class="np-stats">
      {stats.words} words · {stats.minutes} min read
    </div>
  );
}

export interface NoteLinksProps {
  source: ReadonlySignal<string>;
  /** The note's vault path; empty while a new note has none. */
  path: string;
  /** The graph the links are resolved in; a new one draws them again. */
  graph: ReadonlyMap<string, NoteGraphEntry>;
  graphLoading: boolean;
  open: boolean;
  onToggle: () => void;
  onOpenWiki: (target: string) => void;
  onOpenNote: (path: string) => void;
}

export function NoteLinks({ source, path, graph, graphLoading, open, onToggle, onOpenWiki, onOpenNote }: NoteLinksProps) {
  const text = useFollowed(source);
  const outgoing = useMemo(() => wikiTargets(text), [text]);
  const backlinks = useMemo(() => (path ? backlinksTo(noteName(path), path) : []), [graph, path]);
  const resolved = useMemo(() => new Map(outgoing.map((t) => [t, resolveNote(t)])), [graph, outgoing]);
  if (!path && outgoing.length === 0) return null;
  return (
    <section class="nt3-links">
      <button type="button" class="nt3-links-head" aria-expanded={open} onClick={onToggle}>
        <Icon name="chevron" size={13} class={open ? 'nt3-caret is-open' : 'nt3-caret'} />
        <span>
          Links · {backlinks.length} back · {outgoing.length} out
        </span>
        {graphLoading && <span class="w3-spin" />}
      </button>
      {open && (
        <div class="nt3-links-body">
          <div class="nt3-linkgroup">
            <div class="nt3-linklabel">
              <Icon name="arrow" size={13} /> Outgoing
            </div>
            {outgoing.length === 0 ? (
              <p class="nt3-linkhint">Link notes with [[Note name]].</p>
            ) : (
              <div class="nt3-linkchips">
                {outgoing.map((target) => {
                  const dead = !resolved.get(target);
                  return (
                    <button type="button" key={target} class={dead ? 'nt3-linkchip nt3-linkchip--dead' : 'nt3-linkchip'} onClick={() => onOpenWiki(target)}>
                      <Icon name="file" size={12} />
                      {dead ? `${target} (new)` : target}
                    </button>
                  );
                })}
              </div>
            )}
          </div>
          <div class="nt3-linkgroup">
            <div class="nt3-linklabel">
              <Icon name="layers" size={13} /> Backlinks
            </div>
            {backlinks.length === 0 ? (
              <p class="nt3-linkhint">{graphLoading ? 'Indexing…' : 'No notes link here yet.'}</p>
            ) : (
              <div class="nt3-linkchips">
                {backlinks.map((entry) => (
                  <button type="button" key={entry.path} class="nt3-linkchip" onClick={() => onOpenNote(entry.path)}>
                    <Icon name="file" size={12} />
                    {entry.name}
                  </button>
                ))}
              </div>
            )}
          </div>
        </div>
      )}
    </section>
  );
}
