// The Memory surface in the real program: the timeline of the user's
// sessions, a session's messages with their file references, and the risks.
import { expect, it } from 'vitest';
import { addMemoryRecords } from '../fake-service/memory-fixtures.mjs';
import { useLane } from './lane';

const lane = useLane();

it('shows the timeline, a session\'s messages and the risks', async () => {
  const app = await lane.start();
  addMemoryRecords(app.service.data);
  await app.connectWithToken();
  await app.route('/sessions');

  await app.find({ text: 'Weekly roll-up of the field research', within: '.w3-tl-rail' });
  expect(await app.texts('.w3-tl-node .w3-tl-sum')).toHaveLength(3);
  expect(await app.text('.w3-mem__count')).toBe('3 items');
  // Home asked "?scope=user" before; Memory's user scope asks without a query.
  expect(app.service.log.filter('GET', '/api/mobile/sessions').map((e) => e.query)).toContain('');

  await app.click({ text: 'Weekly roll-up of the field research', within: '.w3-tl-rail' });
  await app.find({ text: '✓ 2 referenced tasks', within: '.w3-refs' });
  expect(await app.texts('.w3-msg__role')).toHaveLength(3);
  await app.find({ text: /two open tasks/, within: '.w3-ses__msgs' });
  expect(await app.evaluate(() => typeof (window as unknown as { __x?: unknown }).__x)).toBe('undefined');

  await app.click({ role: 'tab', name: 'Risks' });
  await app.click({ role: 'tab', name: 'Organization' });
  await app.waitFor('the organisation\'s risks', () => document.querySelectorAll('.w3-tl-node').length === 4, []);
  expect(await app.texts('.w3-tl-daymark')).toEqual(['High', 'Moderate', 'Low', 'Other']);
  await app.find({ text: 'Launch date depends on one contractor', within: '.w3-ses__msgs' });
});
