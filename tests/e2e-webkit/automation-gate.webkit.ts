// Automation is opt-in: a start with --automation lets a WebDriver session
// attach; a start without it (and a release build, with or without it) runs
// as a normal program that no session can attach to. Each start gets what
// WebKitWebDriver gives a browser it launches (an inspector address) and the
// driver then asks it for a session.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { Driver, REPO, freePort, testEnv, useLane } from './lane';
import { newSession } from './webdriver';

const lane = useLane();
const testBuild = process.env.LYRVAN_EXE ?? join(REPO, 'build/lyrvan-desktop');
// `make release` builds it; the lane checks it when it is there.
const release = join(REPO, 'build-release/lyrvan-desktop');
// How long a refused session is waited for: four times what the start that
// allows automation took to attach (it runs first), within 5 to 15 s.
let refuseAfterMs = 15_000;

// The window of PID only: the window of the start before may still be on the
// display while that program is being ended.
const visibleMainWindow = (env: NodeJS.ProcessEnv, pid: number) => {
  try {
    const args = ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Lyrvan Desktop$'];
    return execFileSync('xdotool', args, { env, encoding: 'utf8', timeout: 5_000 }).trim() !== '';
  } catch {
    return false;
  }
};

const cases: Array<[string, string, string[], boolean]> = [
  ['the test build with --automation', testBuild, ['--automation'], true],
  ['the test build without it', testBuild, [], false],
  ...(existsSync(release) ? ([['the release build with --automation', release, ['--automation'], false]] as Array<[string, string, string[], boolean]>) : []),
];

it.each(cases)('%s: a session attaches only when automation was asked for', async (_, exe, args, attaches) => {
  const env = testEnv(lane.folder('run'));
  const inspector = `127.0.0.1:${await freePort()}`;
  let output = '';
  const child = spawn(exe, args, { env: { ...env, WEBKIT_INSPECTOR_SERVER: inspector }, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout.on('data', (b: Buffer) => (output += b));
  child.stderr.on('data', (b: Buffer) => (output += b));
  const ended = new Promise((r) => child.once('exit', r));
  lane.defer(async () => {
    child.kill('SIGKILL');
    await Promise.race([ended, new Promise((r) => setTimeout(r, 10_000))]);
  });

  // It starts as a normal program: its window shows.
  const end = performance.now() + 30_000;
  let shows = false;
  while (!(shows = visibleMainWindow(env, child.pid!)) && performance.now() < end && child.exitCode === null) await new Promise((r) => setTimeout(r, 100));
  expect(shows, `exit ${child.exitCode}; ${output}`).toBe(true);

  const driver = await Driver.start(env, inspector);
  lane.defer(() => driver.kill());
  const asked = performance.now();
  const session = await newSession(driver.url, {}, attaches ? 30_000 : refuseAfterMs).then(
    (s) => s,
    (err: unknown) => err as Error,
  );
  if (attaches) {
    expect(session, output).not.toBeInstanceOf(Error);
    refuseAfterMs = Math.min(15_000, Math.max(5_000, Math.round(4 * (performance.now() - asked))));
  } else {
    expect(session).toBeInstanceOf(Error);
    expect(child.exitCode, output).toBeNull();
  }
});
