// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { Icon } from '../foundation/icons';
import { knownTags, rememberTags } from '../foundation/tags';
import { cleanPlainTag, entitySlug, tagCategories, TagChipEditor, tagDisplay, tagFromEntry } from './tag-chips';

let host: HTMLDivElement;
const changes = vi.fn();

function Owner({ initial }: { initial: string[] }) {
  const [tags, setTags] = useState(initial);
  return (
    <TagChipEditor
      tags={tags}
      onChange={(next) => {
        changes(next);
        setTags(next);
      }}
    />
  );
}

function mount(initial: string[] = []) {
  act(() => render(<Owner initial={initial} />, host));
}

const $ = <T extends Element = HTMLElement>(sel: string) => host.querySelector(sel) as T | null;
const input = () => $<HTMLInputElement>('.np-tag-input')!;
const chips = () => [...host.querySelectorAll('.np-tag')].map((c) => c.querySelector('.np-tag-txt')!.textContent);
const click = (el: Element | null) => act(() => (el as HTMLElement).click());
const openAdder = () => click($('.np-tag-add'));
const chooseCategory = (label: string) => click($(`.np-tag-cat[title="${label}"]`));

function type(text: string) {
  act(() => {
    input().value = text;
    input().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function press(key: string) {
  act(() => {
    input().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  });
}

function enter(text: string) {
  type(text);
  press('Enter');
}

/** The SVG the shared icon set draws for a name at chip size. */
function iconHtml(name: string): string {
  const box = document.createElement('div');
  render(<Icon name={name} size={11} />, box);
  return box.innerHTML;
}
const chipIcon = (i: number) => host.querySelectorAll('.np-tag')[i].querySelector('svg')!.outerHTML;

beforeEach(() => {
  localStorage.clear();
  host = document.createElement('div');
  document.body.append(host);
  changes.mockReset();
});
afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

describe('tag helpers', () => {
  it('makes slugs, plain tags and chip labels as the categories say', () => {
    expect(tagCategories.map((c) => [c.key, c.label, c.icon, c.prefix])).toEqual([
      ['persons', 'Person', 'message', 'pope/persons/'],
      ['orgs', 'Org', 'layers', 'pope/orgs/'],
      ['places', 'Place', 'home', 'pope/places/'],
      ['events', 'Event', 'calendar', 'pope/events/'],
      ['tag', 'Tag', 'target', ''],
    ]);
    const slugs: Array<[string, string]> = [
      ['ada  lovelace', 'Ada-Lovelace'],
      [' van\\der/berg ', 'Van-Der-Berg'],
      ['élise mcKay', 'Élise-McKay'],
      ['///', ''],
      ['', ''],
    ];
    for (const [name, slug] of slugs) expect(entitySlug(name), name).toBe(slug);
    const plain: Array<[string, string]> = [
      ['#a b!', 'a-b-'],
      ['##x', '-x'],
      ['Café_2-b', 'Café_2-b'],
      ['a/b 😀', 'a-b--'],
    ];
    for (const [text, tag] of plain) expect(cleanPlainTag(text), text).toBe(tag);
    const [persons, , , , tag] = tagCategories;
    expect(tagFromEntry(persons, '//')).toBe('');
    expect(tagFromEntry(tag, '#')).toBe('');
    expect(tagFromEntry(tag, '/')).toBe('-');
    const shown: Array<[string, string, string]> = [
      ['pope/persons/Ada-Lovelace', 'message', 'Ada Lovelace'],
      ['pope/events/Q3-Offsite-2026', 'calendar', 'Q3 Offsite 2026'],
      ['pope/places/x/y', 'home', 'x/y'],
      ['pope/teams/x', 'target', '#pope/teams/x'],
      ['pope/persons/', 'target', '#pope/persons/'],
      ['Pope/persons/Ada', 'target', '#Pope/persons/Ada'],
      ['design', 'target', '#design'],
    ];
    for (const [t, icon, label] of shown) expect(tagDisplay(t), t).toEqual({ icon, label });
  });
});

describe('TagChipEditor', () => {
  it('adds a person from two words, shown by name with the person icon, and remembers it', () => {
    mount(['design']);
    expect($('.np-tag-add')!.textContent).toBe('Add tag');
    openAdder();
    expect($('.np-tag-add.is-open')).not.toBeNull();
    expect(document.activeElement).toBe(input());
    expect(input().placeholder).toBe('Person name');
    expect([...host.querySelectorAll('.np-tag-cat')].map((b) => `${b.getAttribute('title')}${b.classList.contains('is-on') ? '*' : ''}`))
      .toEqual(['Person*', 'Org', 'Place', 'Event', 'Tag']);
    enter('ada  lovelace');
    expect(changes).toHaveBeenLastCalledWith(['design', 'pope/persons/Ada-Lovelace']);
    expect(chips()).toEqual(['#design', 'Ada Lovelace']);
    expect($('.np-tag:nth-child(2)')!.getAttribute('title')).toBe('pope/persons/Ada-Lovelace');
    expect(chipIcon(1)).toBe(iconHtml('message'));
    expect(chipIcon(0)).toBe(iconHtml('target'));
    expect(input().value).toBe('');
    expect(knownTags.value).toContain('pope/persons/Ada-Lovelace');
  });

  it('cleans a typed plain tag and adds nothing for a name of only slashes or one the note has', () => {
    mount([]);
    expect($('.np-tag-add')!.textContent).toBe('Add tags');
    openAdder();
    chooseCategory('Tag');
    expect(input().placeholder).toBe('tag name');
    enter('#a b!');
    expect(changes).toHaveBeenLastCalledWith(['a-b-']);
    expect(chips()).toEqual(['#a-b-']);

    chooseCategory('Org');
    expect($('.np-tag-cat.is-on')!.getAttribute('title')).toBe('Org');
    expect(input().placeholder).toBe('Org name');
    enter('///');
    expect(input().value).toBe('');
    expect(changes).toHaveBeenCalledTimes(1);

    chooseCategory('Tag');
    enter('a b!');
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it('remembers a tag the note already has without adding it again', () => {
    mount(['Keep-me']);
    openAdder();
    chooseCategory('Tag');
    expect(knownTags.value).not.toContain('Keep-me');
    enter('#Keep me');
    expect(changes).not.toHaveBeenCalled();
    expect(chips()).toEqual(['#Keep-me']);
    expect(knownTags.value).toContain('Keep-me');
  });

  it('adds a picked suggestion as it is known, whatever the category, leaving the note\'s tags out of the menu', () => {
    rememberTags(['Atlas launch', 'atlas-notes', 'pope/orgs/Atlas-Co']);
    mount(['atlas-notes']);
    openAdder();
    type('atl');
    expect([...host.querySelectorAll('.tagac-item')].map((b) => b.textContent)).toEqual(['Atlas launch', 'pope/orgs/Atlas-Co']);
    press('ArrowDown');
    press('Enter');
    expect(changes).toHaveBeenLastCalledWith(['atlas-notes', 'Atlas launch']);
    expect(chips()).toEqual(['#atlas-notes', '#Atlas launch']);
  });

  it('removes a chip with its button or with Backspace in the empty input, and nothing without chips', () => {
    mount(['a', 'pope/teams/x', 'a', 'b']);
    expect(chips()).toEqual(['#a', '#pope/teams/x', '#a', '#b']);
    click(host.querySelector('.np-tag .np-tag-x'));
    expect(changes).toHaveBeenLastCalledWith(['pope/teams/x', 'b']);
    openAdder();
    type('x');
    press('Backspace');
    expect(changes).toHaveBeenCalledTimes(1);
    type('');
    press('Backspace');
    expect(changes).toHaveBeenLastCalledWith(['pope/teams/x']);
    press('Backspace');
    press('Backspace');
    expect(changes.mock.calls.map(([t]) => t)).toEqual([['pope/teams/x', 'b'], ['pope/teams/x'], []]);
    expect(chips()).toEqual([]);
  });

  it('closes on the second Escape from a fresh input, or on leaving it empty, and keeps the category', () => {
    mount(['x']);
    openAdder();
    chooseCategory('Place');
    press('Escape'); // closes the suggestion list that opened with the focus
    expect($('.np-tag-add.is-open')).not.toBeNull();
    press('Escape');
    expect($('.np-tag-add.is-open')).toBeNull();
    expect($('.np-tag-add')!.textContent).toBe('Add tag');

    openAdder();
    expect($('.np-tag-cat.is-on')!.getAttribute('title')).toBe('Place');
    expect(input().placeholder).toBe('Place name');
    // A press on a category keeps the focus in the input.
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    $('.np-tag-cat')!.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);

    type('half typed');
    act(() => input().blur());
    expect($('.np-tag-add.is-open')).not.toBeNull();
    act(() => input().focus());
    type('');
    act(() => input().blur());
    expect($('.np-tag-add.is-open')).toBeNull();
    expect(changes).not.toHaveBeenCalled();
  });
});
