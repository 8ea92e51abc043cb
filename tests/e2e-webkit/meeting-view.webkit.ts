// The meeting view in WebKitGTK (a probe page in MiniBrowser, signed in
// against the local service): the stored summary, a search mark in the
// windowed transcript, and the name and text of the exported file.
import { expect, it } from 'vitest';
import { buildPage, servePage } from '../e2e/harness';
import { startFakeService } from '../fake-service/server.mjs';
import { SAMPLE_TOKEN, useLane } from './lane';

const lane = useLane();

it('shows a stored meeting, marks a search and names its export', async () => {
  const site = await servePage(await buildPage());
  lane.defer(() => site.close());
  const svc = await startFakeService({ quiet: true });
  lane.defer(() => svc.close());
  const page = await lane.openPage(site.url);
  await page.find({ role: 'button', name: 'Sign in with Lyrvan' });
  await page.evaluate(
    (base: string, token: string) => {
      for (const k of ['lyrvan.api.base', 'lyrvan.idp', 'lyrvan.console']) localStorage.setItem(k, base);
      localStorage.setItem('lyrvan.active.org', 'org_northwind');
      localStorage.setItem('lyrvan.tok.access', token);
      localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
    },
    svc.url,
    SAMPLE_TOKEN,
  );
  await page.session.navigate(site.url);
  await page.probe((p) => p.meetingView.mount('mtg_atlas_weekly'));

  await page.find({ text: 'Atlas weekly', within: '.mv-sum-head' });
  expect(await page.text('.mv-overview')).toMatch(/^Onboarding is on track/);
  expect(await page.texts('.mv-take')).toEqual(['decisionRecord the walkthrough on Thursday.', 'highlightThe checklist draft is ready for review.']);

  await page.click({ role: 'tab', name: /Transcript/ });
  await page.find('.mv-seg');
  await page.type('.mv-tsearch input', 'Studio');
  await page.waitFor('one line with its mark', () => document.querySelectorAll('.mv-seg').length === 1 && document.querySelectorAll('.mv-mark').length === 1, []);
  expect(await page.text('.mv-mark')).toBe('studio');
  expect(await page.text('.mv-seg-text')).toBe('I need the studio on Thursday for the walkthrough.');

  // The download link's name and the file behind its address.
  const exported = await page.evaluate(
    () =>
      new Promise<{ name: string; text: string; toast: string }>((resolve, reject) => {
        HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
          const name = this.download;
          fetch(this.href)
            .then((r) => r.text())
            .then((text) => setTimeout(() => resolve({ name, text, toast: document.querySelector('.mv-toast')?.textContent ?? '' }), 0), reject);
        };
        const button = [...document.querySelectorAll<HTMLButtonElement>('.mv-headactions button')].find((b) => b.textContent!.trim() === 'Export')!;
        button.click();
      }),
  );
  expect(exported.name).toBe('Atlas-weekly.md');
  expect(exported.text).toMatch(/^# Atlas weekly\n\n_[A-Z][a-z]{2}, [A-Z][a-z]{2} \d{1,2} · \d{1,2}:00 [AP]M · 30 min_\n\n## Overview\nOnboarding is on track/);
  expect(exported.text.endsWith('**Jon Ebbesen:** I need the studio on Thursday for the walkthrough.')).toBe(true);
  expect(exported.toast).toBe('Exported');
});
