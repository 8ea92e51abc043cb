// Home and the command palette in the real program: the sample organisation's
// figures and lists, Ctrl+K, a ranked query and its top row run.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

it('shows the sample figures on Home; Ctrl+K opens the palette, ranks a query and runs the top row', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.waitFor('Home to greet', () => /^Good (morning|afternoon|evening), Mira\. /.test(document.querySelector('.hm-headline')?.textContent ?? ''), []);
  await app.waitFor('Home to load its lists', () => !document.querySelector('.hm-root')?.textContent?.includes('Loading'), []);
  expect(await app.texts('.hm-total')).toEqual(['3open steps', '1sessions', '2risks']);
  expect(await app.texts('.hm-steptext')).toEqual([
    'Write the onboarding checklist',
    'Record the product walkthrough',
    'Book the studio for the walkthrough',
  ]);
  expect(await app.texts('.hm-mtitle')).toEqual(['Field interview debrief', 'Atlas weekly', 'Pricing review']);
  expect(await app.texts('.hm-rtitle')).toEqual(['Launch date depends on one contractor', 'Interview sample skews to small teams']);

  await app.press('Control+k');
  await app.find('.cmdk-input:focus');
  await app.type('.cmdk-input:focus', 'me');
  // The vault's files join once its crawl has answered.
  await app.find({ text: 'Vault · 2', within: '.cmdk-item.is-first-file' });
  expect(await app.texts('.cmdk-item-title')).toEqual([
    'Search everywhere for “me”',
    'Memory', 'Meetings', 'Start a meeting', 'Home', 'Documents',
    'Theme · dark', 'Theme · light', 'Accent · lime', 'Theme · pastel', 'Theme · natural', 'Accent · amber',
    'mtg_atlas_weekly.md', 'welcome.md',
  ]);
  await app.press('Enter');
  await app.gone('.cmdk');
  await app.waitFor('the search route', () => location.hash === '#/search?q=me', []);
});
