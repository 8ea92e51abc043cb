// What the room tests read of a page, in Chromium and in the real program's
// WebKit alike: the main content's width, whether something stands beside
// it, sideways scrolling of the surface, controls a pointer at their centre
// does not reach, and whether typed text is in view. `readRoom` is sent to the
// page as source text, so it uses only its argument.

export type Typed = { field: string; value: string } | { within: string; text: string };

export interface RoomQuery {
  /** The surface's main content. */
  main: string;
  /** What the surface keeps around its main content in the row (its own padding). */
  chrome?: number;
  /** Elements that lie over the content on purpose: what they cover is not in view. */
  covers?: string[];
  typed?: Typed | null;
}

export interface Reading {
  mainWidth: number;
  alone: boolean;
  /** The document canvas lies over the whole column. */
  canvasOver: boolean;
  overflow: Array<{ el: string; scroll: number; client: number }>;
  missed: Array<{ el: string; hit: string }>;
  typed: string;
}

/**
 * Reads the page. Widths in CSS pixels at the page's text size; boxes are
 * taken to window pixels first, since WebKit reports the boxes of a zoomed
 * page before the zoom while its hit test works in the window's.
 */
export function readRoom(q: RoomQuery): Reading {
  const zoom = Number(document.documentElement.style.zoom) || 1;
  const rootWidth = document.documentElement.getBoundingClientRect().width;
  const k = rootWidth > 0 ? innerWidth / rootWidth : 1;
  const box = (r: DOMRect) => ({ left: r.left * k, top: r.top * k, right: r.right * k, bottom: r.bottom * k, width: r.width * k, height: r.height * k });
  type Box = ReturnType<typeof box>;
  const rect = (el: Element) => box(el.getBoundingClientRect());
  const css = (b: Box) => b.width / zoom;
  const covers = q.covers ?? [];
  const name = (el: Element) => {
    const label = el.getAttribute('aria-label') || el.getAttribute('title') || (el.textContent ?? '').trim().slice(0, 24);
    return `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}${label ? ` "${label}"` : ''}`;
  };
  const center = rect(document.querySelector('.plx-center')!);
  const area = document.querySelector('.plx-surface-area')!;
  const mainEl = document.querySelector(q.main);
  const canvas = document.querySelector('aside.viewer-canvas');
  const canvasBox = canvas ? rect(canvas) : null;
  const canvasOver = !!canvasBox && canvasBox.left <= center.left + 1 && canvasBox.width >= center.width - 1;
  const mainBox = mainEl ? rect(mainEl) : null;
  // Alone: the document lies over the whole column, or nothing stands beside the main content.
  const alone = canvasOver || (!!mainBox && !canvas && css(mainBox) >= css(rect(area)) - (q.chrome ?? 0) - 1);

  const overflow = [area, area.firstElementChild]
    .filter((el): el is Element => !!el)
    .filter((el) => el.scrollWidth > el.clientWidth + 1)
    .map((el) => ({ el: name(el), scroll: el.scrollWidth, client: el.clientWidth }));

  // What a box that scrolls shows: inside its borders, without its scroll bars
  // (a control under a scroll bar is one scroll away, as one scrolled out).
  const viewOf = (el: Element): Box => {
    const b = rect(el);
    const h = el as HTMLElement;
    const sx = h.offsetWidth > 0 ? b.width / h.offsetWidth : 1;
    const sy = h.offsetHeight > 0 ? b.height / h.offsetHeight : 1;
    const left = b.left + h.clientLeft * sx;
    const top = b.top + h.clientTop * sy;
    const width = h.clientWidth * sx;
    const height = h.clientHeight * sy;
    return { left, top, right: left + width, bottom: top + height, width, height };
  };
  // The boxes that scroll, each looked up once.
  const scrolls = new Map<Element, Box | null>();
  const scrollBox = (el: Element) => {
    if (!scrolls.has(el)) {
      const cs = getComputedStyle(el);
      scrolls.set(el, /(auto|scroll)/.test(cs.overflowX + cs.overflowY) ? viewOf(el) : null);
    }
    return scrolls.get(el)!;
  };
  const stuckOver = (el: Element, hit: Element) => {
    let scroller: Element | null = el.parentElement;
    while (scroller && !scrollBox(scroller)) scroller = scroller.parentElement;
    if (!scroller || !scroller.contains(hit)) return false;
    for (let a: Element | null = hit; a && a !== scroller; a = a.parentElement) if (getComputedStyle(a).position === 'sticky') return true;
    return false;
  };
  const missed: Reading['missed'] = [];
  const controls = document.querySelectorAll<HTMLElement>(
    '.plx-shell :is(button, input:not([type="hidden"]), textarea, select, a[href], [role="tab"], [role="button"])',
  );
  // What lies over the content on purpose, the document among it once it lies over the column.
  const over = canvasOver ? [...covers, 'aside.viewer-canvas'] : covers;
  const covered = (hit: Element | null) => !!hit && over.some((sel) => hit.closest(sel));
  for (const el of controls) {
    // A link that wraps is hit on its first line.
    const first = el.getClientRects()[0];
    const r = first ? box(first) : rect(el);
    if (r.width < 1 || r.height < 1 || getComputedStyle(el).visibility === 'hidden') continue;
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    // Scrolled out of a box that scrolls: out of view, within reach.
    let scrolledOut = false;
    for (let a = el.parentElement; a && !scrolledOut; a = a.parentElement) {
      const b = scrollBox(a);
      if (b && (x < b.left || x > b.right || y < b.top || y > b.bottom)) scrolledOut = true;
    }
    if (scrolledOut) continue;
    if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) {
      // Off the window and in no box that scrolls: out of reach.
      missed.push({ el: name(el), hit: 'off the window' });
      continue;
    }
    const hit = document.elementFromPoint(x, y);
    if (hit && (hit === el || el.contains(hit))) continue;
    if (covered(hit) && !over.some((sel) => el.closest(sel))) continue;
    // Under a sticky header or footer of the box it scrolls in: one scroll away.
    if (hit && stuckOver(el, hit)) continue;
    missed.push({ el: name(el), hit: hit ? name(hit) : 'nothing' });
  }

  let typedProblem = '';
  const typed = q.typed;
  if (typed && !canvasOver) {
    let at: Box | null = null;
    if ('field' in typed) {
      const field = document.querySelector<HTMLTextAreaElement | HTMLInputElement>(typed.field);
      if (!field || field.value !== typed.value) typedProblem = `the field holds ${JSON.stringify(field?.value)}`;
      else {
        at = rect(field);
        if (css(at) < 200) typedProblem = `the field is ${css(at).toFixed(0)} px wide`;
        else if (field.scrollHeight > field.clientHeight + 1) typedProblem = 'the field scrolls its text';
      }
    } else {
      const scope = document.querySelector(typed.within);
      const walker = scope ? document.createTreeWalker(scope, NodeFilter.SHOW_TEXT) : null;
      let node: Node | null = null;
      for (let n = walker?.nextNode() ?? null; n; n = walker!.nextNode()) {
        if ((n.parentElement?.textContent ?? '').includes(typed.text)) {
          node = n;
          break;
        }
      }
      if (!node) typedProblem = 'the typed text is not in the note';
      else {
        const range = document.createRange();
        range.selectNodeContents(node.parentElement!);
        at = box(range.getBoundingClientRect());
      }
    }
    if (at && !typedProblem) {
      // Whole in the window, and not cut by any box around it.
      let clip = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
      const target = 'field' in typed ? document.querySelector(typed.field)! : document.querySelector(typed.within)!;
      for (let a = target.parentElement; a; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
        const b = rect(a);
        clip = { left: Math.max(clip.left, b.left), top: Math.max(clip.top, b.top), right: Math.min(clip.right, b.right), bottom: Math.min(clip.bottom, b.bottom) };
      }
      if (at.left < clip.left - 1 || at.right > clip.right + 1 || at.top < clip.top - 1 || at.bottom > clip.bottom + 1) {
        typedProblem = `cut: ${JSON.stringify({ box: [at.left, at.top, at.right, at.bottom].map(Math.round), clip: Object.values(clip).map(Math.round) })}`;
      } else {
        const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
        if (!hit || !target.contains(hit)) typedProblem = `covered by ${hit ? name(hit) : 'nothing'}`;
      }
    }
  }
  return { mainWidth: mainBox ? css(mainBox) : 0, alone, canvasOver, overflow, missed, typed: typedProblem };
}

/** What is wrong in a reading, one line a fault, each led by AT. */
export function roomFaults(at: string, r: Reading): string[] {
  const faults: string[] = [];
  if (!(r.mainWidth >= 419.5 || r.alone)) faults.push(`${at}: the main content is ${r.mainWidth.toFixed(0)} px with something beside it`);
  for (const o of r.overflow) faults.push(`${at}: ${o.el} scrolls sideways (${o.scroll} > ${o.client})`);
  for (const m of r.missed) faults.push(`${at}: ${m.el} is not what its centre hits (${m.hit})`);
  if (r.typed) faults.push(`${at}: typed text: ${r.typed}`);
  return faults;
}
