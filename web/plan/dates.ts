// Plan dates: "YYYY-MM-DD" texts standing for UTC days. No time zone enters
// the arithmetic. Internally a day is also handled as a day index (whole days
// since 1970-01-01), which is what the work calendar computes with.

export const DAY_MS = 86_400_000;

const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// Proleptic Gregorian calendar by integer arithmetic, valid for every year
// (Date.UTC would read years 0 to 99 as 1900 to 1999).
function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146_097 + doe - 719_468;
}

function civilFromDays(index: number): [number, number, number] {
  const z = index + 719_468;
  const era = Math.floor(z / 146_097);
  const doe = z - era * 146_097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36_524) - Math.floor(doe / 146_096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  return [yoe + era * 400 + (month <= 2 ? 1 : 0), month, day];
}

function digits(text: string, from: number, count: number): number {
  let value = 0;
  for (let i = from; i < from + count; i++) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    value = value * 10 + c;
  }
  return value;
}

/**
 * Day index of a plan date, or undefined. Only the first ten characters
 * count and must read "DDDD-DD-DD"; a month or day out of range carries over
 * (day 0 is the last day of the previous month, month 13 January of the next year).
 */
export function dayIndexOf(text: string | null | undefined): number | undefined {
  if (typeof text !== 'string' || text.length < 10 || text[4] !== '-' || text[7] !== '-') return undefined;
  const year = digits(text, 0, 4);
  const month = digits(text, 5, 2);
  const day = digits(text, 8, 2);
  if (year < 0 || month < 0 || day < 0) return undefined;
  const carry = Math.floor((month - 1) / 12);
  return daysFromCivil(year + carry, month - 1 - carry * 12 + 1, 1) + day - 1;
}

/** The plan date of a day index; the year has at least four digits. */
export function formatDayIndex(index: number): string {
  const [y, m, d] = civilFromDays(index);
  const year = y < 0 ? '-' + String(-y).padStart(4, '0') : String(y).padStart(4, '0');
  return `${year}-${m < 10 ? '0' : ''}${m}-${d < 10 ? '0' : ''}${d}`;
}

/** Weekday of a day index: 0 = Sunday ... 6 = Saturday. */
export function weekdayOfIndex(index: number): number {
  return (((index + 4) % 7) + 7) % 7; // 1970-01-01 was a Thursday
}

/** The UTC midnight of a plan date in epoch milliseconds, or undefined. */
export function parseDay(text: string | null | undefined): number | undefined {
  const index = dayIndexOf(text ?? '');
  return index === undefined ? undefined : index * DAY_MS;
}

/** The plan date of an instant, read in UTC. */
export function formatDay(day: number): string {
  return formatDayIndex(Math.floor(day / DAY_MS));
}

/** True for a non-empty text that `parseDay` accepts. */
export function isDayString(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && dayIndexOf(value) !== undefined;
}

/** Today's date in UTC as "YYYY-MM-DD". */
export function todayUtc(now: number = Date.now()): string {
  return formatDay(now);
}

/**
 * Short form of a date for lists and cards: "Jan 5". Empty for an empty
 * value; a value that is not a plan date comes back unchanged.
 */
export function planShortDate(value: string | null | undefined): string {
  if (value == null || value === '') return '';
  const index = dayIndexOf(value);
  if (index === undefined) return value;
  const [, month, day] = civilFromDays(index);
  return `${SHORT_MONTHS[month - 1]} ${day}`;
}
