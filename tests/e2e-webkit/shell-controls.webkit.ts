// The workspace's own controls in the real program: switching surfaces by
// their tabs, the text-size buttons, and the appearance popover, whose theme,
// accent and text size survive a restart of the program.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

const look = () => ({
  theme: document.documentElement.dataset.pallixTheme,
  zoom: document.documentElement.style.zoom,
  accent: localStorage.getItem('lyrvan-accent'),
});

it('switches surfaces by tab, steps the text size, and keeps the chosen appearance across a restart', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/projects');
  await app.find('.pj-root');
  await app.route('/plan');
  await app.waitFor('two tabs', () => document.querySelectorAll('.plx-tab').length === 2, []);
  expect(await app.texts('.plx-tab-main')).toEqual(['Projects', 'Plan']);
  await app.click({ role: 'button', name: 'Projects', within: '.plx-tabs' });
  await app.waitFor('the Projects tab to open', () => location.hash === '#/projects' && !!document.querySelector('.plx-tab.is-active[data-key="projects"]'), []);
  await app.find({ text: 'Jump in', within: '.pj-root' });

  await app.click({ role: 'button', name: 'Appearance' });
  await app.click({ text: 'Light', within: '.plx-pop-theme' });
  await app.click({ role: 'button', name: 'violet', within: '.plx-pop-theme' });
  await app.press('Escape');
  await app.gone('.plx-pop-theme');

  // Once the text is zoomed, the buttons are pressed from the keyboard (see activate).
  await app.click('button[title="Larger text"]');
  await app.activate('button[title="Larger text"]');
  await app.activate('button[title="Smaller text"]', 'Space');
  expect(await app.text('.plx-zoom')).toBe('110%');
  expect(await app.evaluate(look)).toEqual({ theme: 'light', zoom: '1.1', accent: 'violet' });

  await app.restart();
  // Signed in from the credential store, the page as it was left.
  await app.find('.plx-shell .plx-topbar');
  expect(await app.evaluate(look)).toEqual({ theme: 'light', zoom: '1.1', accent: 'violet' });
  expect(await app.text('.plx-zoom')).toBe('110%');
  await app.screenshot('after-restart');
});
