// Meetings in the real program: the library by project, a stored meeting's
// summary and transcript, and a live capture with WebKit's mock capture
// devices. WebKitGTK has no speech recognition, so the capture shows
// "Capture interrupted" with the engine's message; "Stop & enhance" then
// closes the meeting and opens it.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();
const SETTLED = { timeout: 15_000 };

it('shows the library and a stored meeting, and a capture without recogniser ends in the new meeting', async () => {
  const app = await lane.start({ mockCaptureDevices: true });
  await app.connectWithToken();
  await app.route('/meetings');
  await app.find('.ml-row');
  expect(await app.texts('.ml-group-label')).toEqual(['Atlas launch', 'Field research', 'No project']);
  expect(await app.texts('.ml-row-title')).toEqual(['Atlas weekly', 'Field interview debrief', 'Pricing review']);
  expect(await app.text('.ml-row[data-id="mtg_field_live"] .ml-status')).toBe('Live');

  await app.click('.ml-row[data-id="mtg_atlas_weekly"]');
  await app.find({ text: 'Atlas weekly', within: '.mv-sum-head' });
  expect(await app.text('.mv-overview')).toMatch(/^Onboarding is on track/);
  await app.click({ role: 'tab', name: /Transcript/ });
  await app.find('.mv-seg');
  expect(await app.texts('.mv-seg-text')).toContain('I need the studio on Thursday for the walkthrough.');
  await app.click('.mv-back');

  await app.find('.ml-titlein');
  await app.type('.ml-titlein', 'Lane sync');
  await app.click('.ml-start');
  await app.find('.mc-live', 30_000);
  await app.find({ text: 'Capture interrupted', within: '.mc-status' });
  expect(await app.text('.mc-status-err')).toBe('Speech recognition is unavailable in this browser.');
  expect(await app.evaluate(() => !!document.querySelector('.mc-status-dot--warn'))).toBe(true);
  const created = app.service.data.meetings.org_northwind.at(-1);
  expect(created).toMatchObject({ title: 'Lane sync', source: 'desktop-dual', status: 'live' });
  await app.screenshot('capture-interrupted');

  await app.click({ role: 'button', name: /Stop & enhance/ });
  await app.find('.mv-header', 30_000);
  await expect.poll(() => app.service.data.meetings.org_northwind.at(-1).enhanced, SETTLED).toBe(true);
  expect(app.service.data.meetings.org_northwind.at(-1)).toMatchObject({ status: 'done', duration_min: 0 });
  await app.find({ text: 'Lane sync', within: '.mv-header' });
});
