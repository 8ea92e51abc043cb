// A WAV of spoken words for Chromium's fake microphone: espeak-ng speaks the
// text and sox resamples it to 48 kHz mono, in a scratch folder that lives as
// long as the test file. The path is filled in before the file's tests run.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';

export const SPOKEN_TEXT = 'The launch moves to Friday, and Ana sends the deck before the review.';

export function useSpokenWav(text = SPOKEN_TEXT): { path: string } {
  const wav = { path: '' };
  let scratch = '';
  beforeAll(() => {
    scratch = mkdtempSync(join(tmpdir(), 'lyrvan-spoken-'));
    const spoken = join(scratch, 'spoken.wav');
    wav.path = join(scratch, 'speech.wav');
    execFileSync('espeak-ng', ['-w', spoken, text]);
    execFileSync('sox', [spoken, '-r', '48000', '-c', '1', '-b', '16', wav.path]);
  });
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));
  return wav;
}
