// The block editor's state and operations, apart from its views: the note as
// front matter and blocks, the fields shown for them, the caret to place after
// a redraw and the open slash menu, with every change the keys, the menus and
// the block views make. Text typed into a field changes its block record in
// place and redraws nothing; a structural change replaces the block list by a
// changed copy and redraws. Every change hands the whole file to the host at
// once, and only when the file text really changed.
import { signal } from '@preact/signals';
import { caretOffset, placeCaret, rangeIn, selectedRangeIn, splitAtCaret, type CaretPosition } from './caret';
import { FileWriter, writeBlockMemo } from './block-markdown-memo';
import { MAX_DEPTH, blockAfterSplit, copyBlock, newParagraph, shiftDepth, toParagraph, turnFields } from './block-ops';
import { markEdited, showHtml, showText, shownHtml } from './field-html';
import { htmlToInline, inlineToHtml, safeHref } from './inline-markdown';
import { matchInputRule, type InputRuleMatch } from './input-rules';
import {
  blocksToMarkdown,
  contentToBlocks,
  isListType,
  isTextType,
  parseBlockDocument,
  type Block,
  type BlockType,
} from './note-document';
import { filterSlashItems, type SlashItem } from './slash-items';

export interface EditorHost {
  onChange: (text: string) => void;
  onOpenNote: (name: string) => void;
}

export interface FocusRequest {
  id: string;
  position: CaretPosition;
}

export interface SlashState {
  id: string;
  query: string;
  index: number;
}

/** The open block menu: its block, where it stands on screen, and whether its Turn into list is open. */
export interface BlockMenuState {
  id: string;
  left: number;
  top: number;
  turnOpen: boolean;
}

/** The selection toolbar's anchor (the middle of the selection's top edge) and the block whose field holds the selection. */
export interface ToolbarState {
  x: number;
  y: number;
  id: string;
}

/** A row drag: the dragged block and the row under the pointer. */
export interface DragState {
  id: string;
  over: string | null;
}

export type InlineTag = 'strong' | 'em' | 's' | 'code' | 'mark';

/** Where the block menu opens for a click at (x, y): at least 220 px from the right edge and 300 px from the bottom. */
export function blockMenuPosition(x: number, y: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  return { left: Math.min(x, viewWidth - 220), top: Math.min(y, viewHeight - 300) };
}

const SHORTCUTS: Readonly<Record<string, InlineTag>> = { b: 'strong', i: 'em', u: 's', e: 'code' };

const SLASH_QUERY = /^\/(\S*)$/;

/** Rows drawn in the first frame of a note; the rest follow, this many per frame, so a long note shows at once. */
export const FIRST_ROWS = 120;
export const ROWS_PER_STEP = 400;

/** Replaces `count` blocks at `at` by `items` in place, without spreading them as arguments (a paste may bring many). */
function spliceBlocks(blocks: Block[], at: number, count: number, items: readonly Block[]): void {
  const rest = blocks.slice(at + count);
  blocks.length = at;
  for (const b of items) blocks.push(b);
  for (const b of rest) blocks.push(b);
}

export class EditorCore {
  blocks: Block[];
  frontmatter: string;
  lastText: string;
  /** Raised by every structural change; the block list draws again when it moves. */
  version = 0;
  /** How many blocks, from the first, have rows drawn; grows to all of them after the first frame. */
  shown = FIRST_ROWS;
  private growTimer: ReturnType<typeof setTimeout> | null = null;
  private growing = false;
  private disposed = false;
  /** The editable field of each shown block. */
  readonly fields = new Map<string, HTMLElement>();
  pendingFocus: FocusRequest | null = null;
  readonly slash = signal<SlashState | null>(null);
  readonly blockMenu = signal<BlockMenuState | null>(null);
  readonly toolbar = signal<ToolbarState | null>(null);
  readonly drag = signal<DragState | null>(null);
  /** The row whose gutter is drawn (the last one under the pointer). */
  readonly hovered = signal<string | null>(null);
  /** Ends a row drag in progress without moving anything; set while one runs. */
  cancelDrag: (() => void) | null = null;
  /** A drag gesture just ended on the handle: the click that follows opens no menu. */
  swallowHandleClick = false;
  /** The editor's root element, once shown. */
  root: HTMLElement | null = null;
  host: EditorHost;
  /** Asks the view to draw the block list again; set by the view. */
  redraw: () => void = () => {};
  private composing = false;
  private readonly writer = new FileWriter();
  /**
   * Where a caret placed after a join really belongs. Chromium moves a caret
   * at the start of a text node into the end of the bold word before it, so
   * the next typed character would be bold; the first character typed there
   * goes to this point instead.
   */
  private caretHint: { el: HTMLElement; node: Text; offset: number; rendered: number } | null = null;

  constructor(markdown: string, host: EditorHost) {
    const doc = parseBlockDocument(markdown);
    this.blocks = doc.blocks;
    this.frontmatter = doc.frontmatter;
    this.lastText = markdown;
    this.host = host;
  }

  // -------------------------------------------------------------------------
  // The document

  /**
   * Takes a file text from the host. A text whose body equals the current one
   * (the host changed a front-matter key, or echoed our own text) leaves the
   * blocks, their fields and the caret alone; another body replaces the
   * blocks. Answers whether the blocks were replaced.
   */
  adopt(markdown: string): boolean {
    if (markdown === this.lastText) return false;
    const doc = parseBlockDocument(markdown);
    if (blocksToMarkdown(doc.blocks) === blocksToMarkdown(this.blocks, writeBlockMemo)) {
      this.frontmatter = doc.frontmatter;
      this.lastText = markdown;
      return false;
    }
    this.blocks = doc.blocks;
    this.frontmatter = doc.frontmatter;
    this.lastText = markdown;
    this.pendingFocus = null;
    this.slash.value = null;
    this.blockMenu.value = null;
    this.cancelDrag?.();
    this.shown = FIRST_ROWS;
    this.version++;
    return true;
  }

  /**
   * Hands the whole file to the host, unless it is the text the host already
   * has. `changedId` names the only block changed since the last emit (a text
   * or live change), which lets the writer keep the rest of the text.
   */
  emitDocument(changedId?: string): void {
    const changed = changedId === undefined ? undefined : this.indexOf(changedId);
    const text = this.writer.write(this.frontmatter, this.blocks, changed);
    if (text === this.lastText) return;
    this.lastText = text;
    this.host.onChange(text);
  }

  indexOf(id: string): number {
    return this.blocks.findIndex((b) => b.id === id);
  }

  block(id: string): Block | undefined {
    return this.blocks.find((b) => b.id === id);
  }

  setBlockText(id: string, text: string): void {
    const block = this.block(id);
    if (!block || block.text === text) return;
    block.text = text;
    this.emitDocument(id);
  }

  /** A live change of a block's own view (code, cells, toggle body): the record changes in place, nothing redraws. */
  liveChange(id: string, change: (block: Block) => void): void {
    const block = this.block(id);
    if (!block) return;
    change(block);
    this.emitDocument(id);
  }

  /** A structural change: applied to a copy of the list, which becomes current, then emitted and drawn. */
  applyBlockChange(change: (blocks: Block[]) => void, focus?: FocusRequest): void {
    const copy = this.blocks.slice();
    change(copy);
    this.blocks = copy;
    if (focus) {
      this.pendingFocus = focus;
      // The caret goes into a row that is drawn now.
      if (this.shown < copy.length && this.indexOf(focus.id) >= this.shown) this.shown = copy.length;
    }
    this.emitDocument();
    this.version++;
    this.redraw();
  }

  /** After a drawing that left rows out: draws more of them after the next frame. */
  growShown(): void {
    if (this.shown >= this.blocks.length || this.growing || this.disposed) return;
    this.growing = true;
    requestAnimationFrame(() => {
      this.growTimer = setTimeout(() => {
        this.growing = false;
        this.growTimer = null;
        if (this.disposed) return;
        this.shown += ROWS_PER_STEP;
        this.redraw();
      });
    });
  }

  /** The editor goes: nothing more is drawn for it. */
  dispose(): void {
    this.disposed = true;
    if (this.growTimer !== null) clearTimeout(this.growTimer);
    this.cancelDrag?.();
  }

  /** Changes one block structurally, found by id when the change runs. */
  private changeBlock(id: string, change: (block: Block, index: number, blocks: Block[]) => void, focus?: FocusRequest): void {
    const index = this.indexOf(id);
    if (index < 0) return;
    this.applyBlockChange((blocks) => change(blocks[index], index, blocks), focus);
  }

  turnBlockInto(id: string, type: BlockType): void {
    this.changeBlock(id, (block) => turnFields(block, type), isTextType(type) ? { id, position: 'end' } : undefined);
  }

  syncBlockFromDom(id: string): void {
    const el = this.fields.get(id);
    if (el) this.setBlockText(id, htmlToInline(el.innerHTML));
  }

  addBlockBelow(index: number): void {
    if (index < 0 || index >= this.blocks.length) return;
    const block = newParagraph();
    this.applyBlockChange((blocks) => spliceBlocks(blocks, index + 1, 0, [block]), { id: block.id, position: 'start' });
  }

  duplicateBlock(index: number): void {
    const block = this.blocks[index];
    if (!block) return;
    this.closeBlockMenu();
    const copy = copyBlock(block);
    this.applyBlockChange((blocks) => spliceBlocks(blocks, index + 1, 0, [copy]));
  }

  deleteBlock(index: number): void {
    if (!this.blocks[index]) return;
    this.closeBlockMenu();
    this.applyBlockChange((blocks) => {
      spliceBlocks(blocks, index, 1, []);
      if (blocks.length === 0) blocks.push(newParagraph());
    });
  }

  /** Swaps the block with its neighbour; at an end of the list nothing happens and the menu stays open. */
  moveBlock(index: number, delta: 1 | -1): void {
    const target = index + delta;
    if (!this.blocks[index] || target < 0 || target >= this.blocks.length) return;
    this.closeBlockMenu();
    this.applyBlockChange((blocks) => {
      [blocks[index], blocks[target]] = [blocks[target], blocks[index]];
    });
  }

  /**
   * The end of a row drag: the dragged block goes to the index the target had
   * before it was taken out, so dragged down it lands after the target, dragged
   * up before it. The focus stays where it is.
   */
  dropBlock(draggedId: string, targetId: string): void {
    const from = this.indexOf(draggedId);
    const to = this.indexOf(targetId);
    if (from < 0 || to < 0 || from === to) return;
    this.applyBlockChange((blocks) => {
      const [block] = blocks.splice(from, 1);
      blocks.splice(to, 0, block);
    });
  }

  /** A structural change of one block's own fields (tick, toggle, emoji, colour, rows, image address). */
  changeBlockFields(id: string, change: (block: Block) => void): void {
    this.changeBlock(id, (block) => change(block));
  }

  // -------------------------------------------------------------------------
  // Block menu

  openBlockMenu(id: string, x: number, y: number): void {
    const { left, top } = blockMenuPosition(x, y, window.innerWidth, window.innerHeight);
    this.blockMenu.value = { id, left, top, turnOpen: false };
  }

  closeBlockMenu(): void {
    if (this.blockMenu.peek()) this.blockMenu.value = null;
  }

  toggleTurnInto(): void {
    const menu = this.blockMenu.peek();
    if (menu) this.blockMenu.value = { ...menu, turnOpen: !menu.turnOpen };
  }

  // -------------------------------------------------------------------------
  // Selection toolbar and wiki links

  /**
   * Follows the page's selection: the toolbar shows over a selection whose
   * two ends lie in one text field of this editor, and hides otherwise.
   */
  updateToolbar(): void {
    const next = this.toolbarFor(this.root?.ownerDocument.getSelection() ?? null);
    const now = this.toolbar.peek();
    if (next?.id !== now?.id || next?.x !== now?.x || next?.y !== now?.y) this.toolbar.value = next;
  }

  private toolbarFor(sel: Selection | null): ToolbarState | null {
    if (!sel || sel.rangeCount === 0 || sel.isCollapsed || !this.root) return null;
    const anchor = sel.anchorNode;
    const start = anchor?.nodeType === Node.TEXT_NODE ? anchor.parentElement : (anchor as Element | null);
    const field = start?.closest<HTMLElement>('.bn-editable');
    if (!field || !this.root.contains(field)) return null;
    const id = field.closest('.bn-row')?.getAttribute('data-bid');
    if (!id || this.fields.get(id) !== field) return null;
    if (!field.contains(sel.focusNode)) return null;
    const box = sel.getRangeAt(0).getBoundingClientRect();
    if (box.width === 0 && box.height === 0) return null;
    return { x: box.left + box.width / 2, y: box.top, id };
  }

  /** A click on a wiki link asks the host to open that note. */
  onEditorClick(e: MouseEvent): void {
    const target = e.target instanceof Element ? e.target : (e.target as Node | null)?.parentElement;
    const wiki = target?.closest<HTMLElement>('.bn-wiki');
    if (!wiki || !this.root?.contains(wiki)) return;
    e.preventDefault();
    const name = wiki.getAttribute('data-note') || wiki.textContent || '';
    this.host.onOpenNote(name);
  }

  // -------------------------------------------------------------------------
  // Fields

  /** The registered field an event came from, with its block id; undefined for anything else (cells, code, menus). */
  fieldOf(e: Event): { id: string; el: HTMLElement } | undefined {
    const target = e.target instanceof Element ? e.target : (e.target as Node | null)?.parentElement;
    const el = target?.closest<HTMLElement>('.bn-editable');
    const id = el?.closest('.bn-row')?.getAttribute('data-bid');
    return el && id && this.fields.get(id) === el ? { id, el } : undefined;
  }

  /** Every event of every field, heard once at the editor's root. */
  onFieldEvent(e: Event): void {
    const field = this.fieldOf(e);
    if (!field) return;
    const { id, el } = field;
    switch (e.type) {
      case 'beforeinput':
        return this.onBeforeInput(id, el, e as InputEvent);
      case 'input':
        return this.onInput(id, el, e as InputEvent);
      case 'keydown':
        return this.onKeyDown(id, el, e as KeyboardEvent);
      case 'paste':
        return this.onPaste(id, el, e as ClipboardEvent);
      case 'focusout':
        return this.onBlur(id, el);
      case 'compositionstart':
        return this.onCompositionStart();
      case 'compositionend':
        return this.onCompositionEnd(id, el);
      case 'pointerdown':
        return this.forgetCaretHint();
    }
  }

  /** The row under the pointer shows the gutter. */
  onPointerOver(e: PointerEvent): void {
    const target = e.target instanceof Element ? e.target : null;
    const id = target?.closest('.bn-row')?.getAttribute('data-bid');
    if (id && this.hovered.peek() !== id) this.hovered.value = id;
  }

  /** Called by each field when it is shown (element) and when it goes (null). */
  registerField(id: string, el: HTMLElement | null, previous: HTMLElement | null): void {
    if (el) this.fields.set(id, el);
    else if (previous && this.fields.get(id) === previous) this.fields.delete(id);
  }

  /** After every drawing: the caret asked for goes into its block's field, when that block has one. */
  afterDraw(): void {
    const focus = this.pendingFocus;
    if (!focus) return;
    this.pendingFocus = null;
    const el = this.fields.get(focus.id);
    if (!el) return;
    const placed = placeCaret(el, focus.position);
    this.caretHint = null;
    if (typeof focus.position === 'number' && placed.startContainer.nodeType === Node.TEXT_NODE && placed.startOffset === 0) {
      this.caretHint = { el, node: placed.startContainer as Text, offset: 0, rendered: caretOffset(el) };
    }
  }

  forgetCaretHint(): void {
    this.caretHint = null;
  }

  /** Typing where `caretHint` says the caret belongs; other input goes on as usual. */
  onBeforeInput(id: string, el: HTMLElement, e: InputEvent): void {
    const hint = this.caretHint;
    this.caretHint = null;
    if (!hint || hint.el !== el || e.inputType !== 'insertText' || !e.data || !el.contains(hint.node)) return;
    const range = rangeIn(el);
    if (!range?.collapsed || caretOffset(el) !== hint.rendered) return;
    e.preventDefault();
    hint.node.insertData(hint.offset, e.data);
    const caret = el.ownerDocument.createRange();
    caret.setStart(hint.node, hint.offset + e.data.length);
    caret.collapse(true);
    const sel = el.ownerDocument.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(caret);
    this.readField(id, el);
  }

  onInput(id: string, el: HTMLElement, e?: InputEvent): void {
    if (this.composing || e?.isComposing) return;
    this.readField(id, el);
  }

  onCompositionStart(): void {
    this.composing = true;
  }

  onCompositionEnd(id: string, el: HTMLElement): void {
    this.composing = false;
    this.readField(id, el);
  }

  onBlur(id: string, el: HTMLElement): void {
    this.caretHint = null;
    if (this.composing) return;
    const text = htmlToInline(el.innerHTML);
    this.setBlockText(id, text);
    // Markdown typed by hand (two asterisks each side of a word) shows formatted from now on.
    // A field that still shows what the editor set is left alone: rewriting it
    // would lay its row out again in the frame of every split, join and paste.
    const html = inlineToHtml(text);
    if (shownHtml(el) !== html) showHtml(el, html);
    if (this.slash.peek()?.id === id) this.slash.value = null;
  }

  /** Reads the field back into its block, then lets the input rules and the slash menu look at it. */
  private readField(id: string, el: HTMLElement): void {
    markEdited(el);
    // A field emptied by deleting keeps a stray line break, which would hide its placeholder.
    if (el.textContent === '' && el.querySelector('br') && !el.querySelector('.bn-wiki')) showHtml(el, '');
    this.setBlockText(id, htmlToInline(el.innerHTML));
    const block = this.block(id);
    if (!block) return;
    if (block.type === 'paragraph') {
      const rule = matchInputRule(el.textContent ?? '');
      if (rule) this.applyInputRule(id, el, rule);
    }
    this.updateSlash(id, el.textContent ?? '');
  }

  private applyInputRule(id: string, el: HTMLElement, rule: InputRuleMatch): void {
    if (isTextType(rule.type)) showText(el, rule.rest);
    else showHtml(el, '');
    const { type, rest } = rule;
    this.changeBlock(
      id,
      (block) => {
        block.type = type;
        block.text = rest;
        if (type === 'todo') block.checked = false;
        if (type === 'code') block.lang = '';
      },
      type === 'divider' ? undefined : { id, position: 'start' },
    );
    if (type === 'divider') {
      const index = this.indexOf(id);
      const next = newParagraph();
      if (index >= 0) this.applyBlockChange((blocks) => spliceBlocks(blocks, index + 1, 0, [next]), { id: next.id, position: 'start' });
    }
  }

  // -------------------------------------------------------------------------
  // Slash menu

  private updateSlash(id: string, plain: string): void {
    const m = SLASH_QUERY.exec(plain);
    if (m) this.slash.value = { id, query: m[1], index: 0 };
    else if (this.slash.peek()?.id === id) this.slash.value = null;
  }

  closeSlash(): void {
    if (this.slash.peek()) this.slash.value = null;
  }

  selectSlash(index: number): void {
    const s = this.slash.peek();
    if (s && s.index !== index) this.slash.value = { ...s, index };
  }

  pickSlashItem(id: string, item: SlashItem): void {
    this.slash.value = null;
    const el = this.fields.get(id);
    if (el) showHtml(el, '');
    const block = this.block(id);
    if (!block) return;
    block.text = '';
    this.turnBlockInto(id, item.type);
  }

  // -------------------------------------------------------------------------
  // Keys

  onKeyDown(id: string, el: HTMLElement, e: KeyboardEvent): void {
    // Keys of an input-method composition belong to the composition: the Enter that commits one never splits.
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key.length !== 1) this.caretHint = null;
    if (this.slashKey(id, e)) return;

    const mod = (e.ctrlKey || e.metaKey) && !e.altKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (mod && Object.hasOwn(SHORTCUTS, key)) {
      e.preventDefault();
      this.wrapSelection(SHORTCUTS[key], id);
      return;
    }
    if (mod && key === 'k') {
      // The palette's own Ctrl+K listener sits on the window: a link over a
      // selection keeps the key to itself, a bare caret lets the palette open.
      e.preventDefault();
      if (selectedRangeIn(el)) {
        e.stopPropagation();
        this.insertLink(id);
      }
      return;
    }
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      this.closeSlash();
      this.splitBlock(id, el);
      return;
    }
    if (e.key === 'Backspace') {
      const range = rangeIn(el);
      if (range?.collapsed && caretOffset(el) === 0) this.backspaceAtStart(id, el, e);
      return;
    }
    if (e.key === 'Tab' && !mod && !e.altKey) {
      const block = this.block(id);
      if (!block || !isListType(block.type)) return;
      e.preventDefault();
      const depth = block.depth ?? 0;
      if (e.shiftKey ? depth === 0 : depth === MAX_DEPTH) return;
      const position = caretOffset(el);
      this.changeBlock(id, (b) => shiftDepth(b, e.shiftKey ? -1 : 1), { id, position });
    }
  }

  /** Keys of an open slash menu in its own block; answers whether the key was taken. */
  private slashKey(id: string, e: KeyboardEvent): boolean {
    const s = this.slash.peek();
    if (!s || s.id !== id || e.ctrlKey || e.metaKey || e.altKey) return false;
    const items = filterSlashItems(s.query);
    const n = items.length;
    switch (e.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        e.preventDefault();
        if (n > 0) this.selectSlash((s.index + (e.key === 'ArrowDown' ? 1 : -1) + n) % n);
        return true;
      case 'Escape':
        e.preventDefault();
        this.closeSlash();
        return true;
      case 'Enter':
      case 'Tab':
        if (n === 0 || (e.key === 'Enter' && e.shiftKey)) return false;
        e.preventDefault();
        this.pickSlashItem(id, items[Math.min(s.index, n - 1)]);
        return true;
      default:
        return false;
    }
  }

  private splitBlock(id: string, el: HTMLElement): void {
    const block = this.block(id);
    if (!block) return;
    const { before, after } = splitAtCaret(el);
    if (isListType(block.type) && before.trim() === '' && after.trim() === '') {
      // An empty list item ends the list.
      this.changeBlock(id, toParagraph, { id, position: 'start' });
      return;
    }
    const next = blockAfterSplit(block, after);
    showText(el, before);
    this.changeBlock(
      id,
      (b, index, blocks) => {
        b.text = before;
        spliceBlocks(blocks, index + 1, 0, [next]);
      },
      { id: next.id, position: 'start' },
    );
  }

  private backspaceAtStart(id: string, el: HTMLElement, e: KeyboardEvent): void {
    const index = this.indexOf(id);
    if (index < 0) return;
    const block = this.blocks[index];
    if (block.type !== 'paragraph') {
      e.preventDefault();
      this.changeBlock(id, toParagraph, { id, position: 'start' });
      return;
    }
    if (index === 0) return;
    const previous = this.blocks[index - 1];
    e.preventDefault();
    if (!isTextType(previous.type)) {
      // A table, code, callout, toggle, divider or image before the paragraph goes.
      this.applyBlockChange((blocks) => spliceBlocks(blocks, index - 1, 1, []), { id, position: 'start' });
      return;
    }
    const previousEl = this.fields.get(previous.id);
    const junction: CaretPosition = previousEl ? (previousEl.textContent ?? '').length : 'end';
    const joined = previous.text + htmlToInline(el.innerHTML);
    if (previousEl) showText(previousEl, joined);
    this.applyBlockChange(
      (blocks) => {
        blocks[index - 1].text = joined;
        spliceBlocks(blocks, index, 1, []);
      },
      { id: previous.id, position: junction },
    );
  }

  // -------------------------------------------------------------------------
  // Inline formatting and links

  /** Wraps the selected text of the block's field in a new element; nothing without a selection inside that one field. */
  wrapSelection(tag: InlineTag, id: string): void {
    const el = this.fields.get(id);
    const range = el && selectedRangeIn(el);
    if (!el || !range) return;
    const node = el.ownerDocument.createElement(tag);
    node.textContent = range.toString();
    range.deleteContents();
    range.insertNode(node);
    this.collapseAfter(node);
    markEdited(el);
    this.syncBlockFromDom(id);
  }

  /**
   * Replaces the selected text of the block's field by a link to an address
   * the user gives. An address that links may not carry (another scheme) goes
   * in as the literal markdown, so no such link ever exists in the page.
   */
  insertLink(id: string): void {
    const el = this.fields.get(id);
    const range = el && selectedRangeIn(el);
    if (!el || !range) return;
    const kept = range.cloneRange();
    const label = kept.toString();
    const answer = window.prompt('Link URL', 'https://');
    // The shell's prompt is a native dialog that may drop the page's selection.
    if (!el.contains(kept.startContainer) || !el.contains(kept.endContainer)) return;
    const sel = el.ownerDocument.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(kept);
    if (answer === null || answer.trim() === '') return;
    const href = safeHref(answer);
    let node: Node;
    if (href !== undefined) {
      const link = el.ownerDocument.createElement('a');
      link.setAttribute('href', href);
      link.target = '_blank';
      link.rel = 'noreferrer';
      link.textContent = label;
      node = link;
    } else {
      node = el.ownerDocument.createTextNode(`[${label}](${answer})`);
    }
    kept.deleteContents();
    kept.insertNode(node);
    this.collapseAfter(node);
    markEdited(el);
    this.syncBlockFromDom(id);
  }

  /** Ends a selection: the caret goes right after what replaced it, so typing can go on. */
  private collapseAfter(node: Node): void {
    const sel = node.ownerDocument?.getSelection();
    if (!sel) return;
    const caret = node.ownerDocument!.createRange();
    caret.setStartAfter(node);
    caret.collapse(true);
    sel.removeAllRanges();
    sel.addRange(caret);
  }

  // -------------------------------------------------------------------------
  // Paste

  onPaste(id: string, el: HTMLElement, e: ClipboardEvent): void {
    e.preventDefault();
    const plain = e.clipboardData?.getData('text/plain') ?? '';
    const html = e.clipboardData?.getData('text/html') ?? '';
    const pasted = contentToBlocks(plain, html);
    if (pasted.length === 0) {
      if (plain !== '') this.insertPlainText(id, el, plain);
      return;
    }
    this.closeSlash();
    const index = this.indexOf(id);
    if (index < 0) return;
    const block = this.blocks[index];
    const { before, after } = splitAtCaret(el);
    const last = pasted[pasted.length - 1];
    const tail = after.trim() !== '' || !isTextType(last.type) ? newParagraph(after) : undefined;
    const replace = before.trim() === '' && after.trim() === '' && block.type === 'paragraph';
    const added = tail ? [...pasted, tail] : pasted;
    if (!replace) showText(el, before);
    this.applyBlockChange(
      (blocks) => {
        if (replace) {
          spliceBlocks(blocks, index, 1, added);
        } else {
          blocks[index].text = before;
          spliceBlocks(blocks, index + 1, 0, added);
        }
      },
      tail ? { id: tail.id, position: 'start' } : { id: last.id, position: 'end' },
    );
  }

  /** Blank pasted text that makes no block goes in as it is, replacing the selection. */
  private insertPlainText(id: string, el: HTMLElement, text: string): void {
    const range = rangeIn(el);
    if (!range) return;
    range.deleteContents();
    const node = el.ownerDocument.createTextNode(text);
    range.insertNode(node);
    this.collapseAfter(node);
    markEdited(el);
    this.syncBlockFromDom(id);
  }
}
