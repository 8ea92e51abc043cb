// Calendar dates as the page writes them.

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** The machine's local calendar date as "YYYY-MM-DD". */
export function todayLocal(now: Date = new Date()): string {
  return `${String(now.getFullYear()).padStart(4, '0')}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}
