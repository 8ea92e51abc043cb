// A note's tags as removable chips, with an adder that makes plain tags and
// entity tags: "pope/<category>/<Name-Slug>" texts that point at the vault's
// registry of people, organisations, places and events. The editor keeps no
// tags of its own; every change goes to its owner as the whole new list.

import { useState } from 'preact/hooks';
import { Icon, type IconName } from '../foundation/icons';
import { TagAutocomplete } from '../foundation/tag-autocomplete';
import { rememberTags } from '../foundation/tags';

export type TagCategoryKey = 'persons' | 'orgs' | 'places' | 'events' | 'tag';

export interface TagCategory {
  key: TagCategoryKey;
  label: string;
  icon: IconName;
  /** What an entered name is put behind; empty for plain tags. */
  prefix: string;
}

export const tagCategories: readonly TagCategory[] = [
  { key: 'persons', label: 'Person', icon: 'message', prefix: 'pope/persons/' },
  { key: 'orgs', label: 'Org', icon: 'layers', prefix: 'pope/orgs/' },
  { key: 'places', label: 'Place', icon: 'home', prefix: 'pope/places/' },
  { key: 'events', label: 'Event', icon: 'calendar', prefix: 'pope/events/' },
  { key: 'tag', label: 'Tag', icon: 'target', prefix: '' },
];

const ENTITY_TAG = /^pope\/(persons|orgs|places|events)\/([\s\S]+)$/;

/** The category of an entity tag; nothing for a plain tag. */
export function entityCategoryOf(tag: string): TagCategory | undefined {
  const m = ENTITY_TAG.exec(tag);
  return m ? tagCategories.find((c) => c.key === m[1]) : undefined;
}

/** A name as an entity slug: slashes as blanks, words capitalised and joined with "-". */
export function entitySlug(name: string): string {
  const words = name.replace(/[/\\]/g, ' ').trim().split(/\s+/).filter(Boolean);
  return words.map((w) => w.replace(/^./u, (c) => c.toUpperCase())).join('-');
}

/** Typed text as a plain tag: one leading "#" dropped, every character but letters, digits, "_" and "-" as "-". */
export function cleanPlainTag(text: string): string {
  return text.trim().replace(/^#/, '').replace(/[^\p{L}\p{M}\p{Nd}_-]/gu, '-');
}

/** The tag an entry typed under a category makes; empty when it makes none. */
export function tagFromEntry(category: TagCategory, text: string): string {
  const rest = category.prefix ? entitySlug(text) : cleanPlainTag(text);
  return rest ? category.prefix + rest : '';
}

/** How a chip shows a tag: an entity by its category's icon and its name; a plain tag as "#tag". */
export function tagDisplay(tag: string): { icon: IconName; label: string } {
  const category = entityCategoryOf(tag);
  if (!category) return { icon: 'target', label: '#' + tag };
  return { icon: category.icon, label: tag.slice(category.prefix.length).replace(/-/g, ' ') };
}

export interface TagChipEditorProps {
  /** The note's tags, in front-matter order. */
  tags: readonly string[];
  /** Called with the whole new list, only when it differs. */
  onChange: (tags: string[]) => void;
}

export function TagChipEditor({ tags, onChange }: TagChipEditorProps) {
  const [open, setOpen] = useState(false);
  const [categoryKey, setCategoryKey] = useState<TagCategoryKey>('persons');
  const [text, setText] = useState('');
  const category = tagCategories.find((c) => c.key === categoryKey) ?? tagCategories[0];

  const add = (tag: string) => {
    rememberTags([tag]);
    if (!tags.includes(tag)) onChange([...tags, tag]);
  };
  const close = () => {
    setOpen(false);
    setText('');
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      close();
    } else if (e.key === 'Backspace' && text === '' && tags.length > 0) {
      e.preventDefault();
      onChange(tags.slice(0, -1));
    }
  };

  return (
    <div class="np-tags">
      {tags.map((tag, i) => {
        const shown = tagDisplay(tag);
        return (
          <span class="np-tag" title={tag} key={`${i}\u0000${tag}`}>
            <Icon name={shown.icon} size={11} />
            <span class="np-tag-txt">{shown.label}</span>
            <button
              type="button"
              class="np-tag-x"
              title="Remove tag"
              aria-label="Remove tag"
              onClick={() => onChange(tags.filter((t) => t !== tag))}
            >
              <Icon name="x" size={10} />
            </button>
          </span>
        );
      })}
      {open ? (
        <div class="np-tag-add is-open">
          {tagCategories.map((c) => (
            <button
              type="button"
              key={c.key}
              class={c.key === categoryKey ? 'np-tag-cat is-on' : 'np-tag-cat'}
              title={c.label}
              aria-label={c.label}
              aria-pressed={c.key === categoryKey}
              // Choosing a category leaves the caret in the input.
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => setCategoryKey(c.key)}
            >
              <Icon name={c.icon} size={12} />
            </button>
          ))}
          <TagAutocomplete
            value={text}
            onInput={setText}
            onPick={add}
            onEnterFreeText={(typed) => {
              const tag = tagFromEntry(category, typed);
              if (tag) add(tag);
              setText('');
            }}
            exclude={tags}
            placeholder={category.prefix ? `${category.label} name` : 'tag name'}
            inputClass="np-tag-input"
            autoFocus
            onKeyDown={onKeyDown}
            onBlur={() => {
              if (text === '') close();
            }}
          />
        </div>
      ) : (
        <button type="button" class="np-tag-add" onClick={() => setOpen(true)}>
          <Icon name="plus" size={12} />
          {tags.length ? 'Add tag' : 'Add tags'}
        </button>
      )}
    </div>
  );
}
