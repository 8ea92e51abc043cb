// Printing one element alone: the element is marked as the print target and
// the body as printing, which the style sheet's print rules read; both marks
// go once printing ends.

export interface PrintOptions {
  /**
   * Also drop the marks this long after the print call, for engines that never
   * tell the end; whichever comes first wins.
   */
  fallbackMs?: number;
}

export function printTarget(el: HTMLElement | null, options: PrintOptions = {}): void {
  if (!el) return;
  for (const old of document.querySelectorAll('.w3-print-target')) old.classList.remove('w3-print-target');
  el.classList.add('w3-print-target');
  document.body.classList.add('w3-printing');
  let timer: ReturnType<typeof setTimeout> | null = null;
  const done = () => {
    window.removeEventListener('afterprint', done);
    if (timer !== null) clearTimeout(timer);
    timer = null;
    el.classList.remove('w3-print-target');
    document.body.classList.remove('w3-printing');
  };
  // Engines that print asynchronously tell the end by "afterprint"; the marks
  // only act on printed media, so until then they change nothing on screen.
  window.addEventListener('afterprint', done);
  try {
    window.print();
  } catch {
    done();
    return;
  }
  if (options.fallbackMs !== undefined && document.body.classList.contains('w3-printing')) timer = setTimeout(done, options.fallbackMs);
}
