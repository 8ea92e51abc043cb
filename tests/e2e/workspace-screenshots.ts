// Screenshot baselines of the workspace shell's browser tests: reviewed PNGs
// kept in tests/e2e/baselines/. Pictures are compared in Chromium itself, pixel
// by pixel, allowing for small antialiasing differences between machines.
//
// UPDATE_BASELINES=1 writes the current pictures as the new baselines (review
// them before committing). A mismatch leaves the actual picture in
// tests/e2e/out/ beside the run.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BrowserContext } from 'playwright-core';
import { REPO } from './harness';

const BASELINES = join(REPO, 'tests/e2e/baselines');
const OUT = join(REPO, 'tests/e2e/out');

export interface Diff {
  width: number;
  height: number;
  differing: number;
  ratio: number;
}

/** Per-pixel comparison: a pixel differs when any channel is off by more than `tolerance`. */
export async function comparePng(context: BrowserContext, a: Buffer, b: Buffer, tolerance = 40): Promise<Diff | { sizeMismatch: string }> {
  const page = await context.newPage();
  try {
    return await page.evaluate(
      async ([a64, b64, tol]) => {
        const load = async (b64s: string) => {
          const bytes = Uint8Array.from(atob(b64s), (c) => c.charCodeAt(0));
          const bmp = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
          const canvas = new OffscreenCanvas(bmp.width, bmp.height);
          const ctx = canvas.getContext('2d')!;
          ctx.drawImage(bmp, 0, 0);
          return ctx.getImageData(0, 0, bmp.width, bmp.height);
        };
        const [x, y] = await Promise.all([load(a64 as string), load(b64 as string)]);
        if (x.width !== y.width || x.height !== y.height) return { sizeMismatch: `${x.width}x${x.height} vs ${y.width}x${y.height}` };
        let differing = 0;
        for (let i = 0; i < x.data.length; i += 4) {
          if (
            Math.abs(x.data[i] - y.data[i]) > (tol as number) ||
            Math.abs(x.data[i + 1] - y.data[i + 1]) > (tol as number) ||
            Math.abs(x.data[i + 2] - y.data[i + 2]) > (tol as number) ||
            Math.abs(x.data[i + 3] - y.data[i + 3]) > (tol as number)
          ) differing++;
        }
        return { width: x.width, height: x.height, differing, ratio: differing / (x.width * x.height) };
      },
      [a.toString('base64'), b.toString('base64'), tolerance] as const,
    );
  } finally {
    await page.close();
  }
}

/**
 * Checks a picture against its baseline; answers a failure text, or null when
 * it matches (at most `maxRatio` of the pixels differ).
 */
export async function matchBaseline(context: BrowserContext, name: string, actual: Buffer, maxRatio = 0.004): Promise<string | null> {
  const file = join(BASELINES, `${name}.png`);
  if (process.env.UPDATE_BASELINES === '1') {
    mkdirSync(BASELINES, { recursive: true });
    writeFileSync(file, actual);
    return null;
  }
  mkdirSync(OUT, { recursive: true });
  const actualFile = join(OUT, `${name}.actual.png`);
  if (!existsSync(file)) {
    writeFileSync(actualFile, actual);
    return `no baseline ${file}; the picture taken is ${actualFile} (UPDATE_BASELINES=1 records it)`;
  }
  const diff = await comparePng(context, readFileSync(file), actual);
  if ('sizeMismatch' in diff) {
    writeFileSync(actualFile, actual);
    return `${name}: size ${diff.sizeMismatch}; see ${actualFile}`;
  }
  if (diff.ratio > maxRatio) {
    writeFileSync(actualFile, actual);
    return `${name}: ${diff.differing} pixels (${(diff.ratio * 100).toFixed(2)}%) differ from the baseline; see ${actualFile}`;
  }
  return null;
}
