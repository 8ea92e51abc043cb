// Heights of rows that are known only once drawn (lines of text that wrap):
// each drawn row's height is kept by its index, and a row not drawn yet
// stands in at the mean of those measured, or at a first guess before any
// was. The tops these give feed the row window, so a list of thousands of
// such rows costs a screenful.

export class RowHeights {
  private readonly heights: number[] = [];
  private sum = 0;
  private known = 0;

  constructor(private readonly guess: number) {}

  /** Keeps row `index`'s drawn height; whether that changes what the list reckons. */
  set(index: number, height: number): boolean {
    if (!Number.isInteger(index) || index < 0 || !Number.isFinite(height) || height < 0) return false;
    const was = this.heights[index];
    if (was === height) return false;
    if (was === undefined) this.known++;
    else this.sum -= was;
    this.sum += height;
    this.heights[index] = height;
    return true;
  }

  /** The height a row not drawn yet stands in at. */
  stand(): number {
    return this.known ? this.sum / this.known : this.guess;
  }

  /** The tops of `count` rows and, last, the list's height (as `rowTops`). */
  tops(count: number): number[] {
    const stand = this.stand();
    const tops = new Array<number>(count + 1);
    let at = 0;
    tops[0] = 0;
    for (let i = 0; i < count; i++) {
      at += this.heights[i] ?? stand;
      tops[i + 1] = at;
    }
    return tops;
  }
}
