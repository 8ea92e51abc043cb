// The Reports surface in the real program: the dashboard's figures, then a
// scripted report streamed, shown as markdown and saved into the vault.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

it('shows the dashboard, then writes a report and saves it to the vault', async () => {
  const app = await lane.start();
  const data = app.service.data;
  const now = Date.now();
  data.sessions.org_northwind = [
    { id: 'w1', started_at: new Date(now).toISOString(), user_id: data.user.id },
    { id: 'w2', started_at: new Date(now - 1000).toISOString(), user_id: data.user.id },
  ];
  await app.connectWithToken();
  await app.route('/reports');

  await app.find({ text: 'Live stats grounded on your vault', within: '.w3-reports' });
  await app.waitFor('the week\'s sessions', () => document.querySelector('.w3-rep__total')?.textContent === '2', []);
  expect(await app.text('.w3-rep__pill')).toBe('active');
  expect(await app.texts('svg[aria-label="Sessions per period"] .w3-rep__label')).toHaveLength(7);
  await app.waitFor('the notes count', () => {
    const v = [...document.querySelectorAll('.w3-rep__stat')].find((s) => s.querySelector('.w3-rep__statlabel')?.textContent === 'Notes');
    return !!v && v.querySelector('.w3-rep__statvalue')?.textContent !== '—';
  }, []);
  await app.click({ role: 'tab', name: 'Year' });
  await app.find({ text: 'Sessions · this year', within: '.w3-rep__hero' });

  app.service.chat.scripts.push([{ delta: '# Daily standup\n\n' }, { delta: '- Shipped the **checklist**' }, { done: true }]);
  await app.click({ text: 'Generate report', within: '.w3-rep__ai' });
  await app.find({ text: 'checklist', within: '.w3-rep__out' });
  await app.click({ text: 'Save to vault', within: '.w3-rep__ai' });
  const date = new Date().toISOString().slice(0, 10);
  const path = `reports/daily-standup-${date}.md`;
  await app.find({ text: `▦ ${path}`, within: '.w3-rep__saved' });
  expect(data.vault.org_northwind[path].content.toString()).toBe('# Daily standup\n\n- Shipped the **checklist**');
  const body = app.service.log.last('POST', '/api/mobile/chat')!.body;
  expect(Object.keys(JSON.parse(body))).toEqual(['prompt']);
  await app.screenshot('reports');
});
