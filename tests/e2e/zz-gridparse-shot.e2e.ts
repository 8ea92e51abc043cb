import { describe, it } from 'vitest';
import { withProbe } from './harness';
import { openWorkspace, useRig } from './workspace-root-helpers';
import * as fx from '../fake-service/viewer-fixtures.mjs';

const rig = useRig();
const tag = process.env.SHOT_TAG ?? 'after';
describe('shots', () => {
  it('takes', async () => {
    const v = rig.svc.data.vault.org_northwind;
    const lines = ['id,name,team,amount,note', ...Array.from({ length: 30_000 }, (_, i) => `${i},person ${i},team ${i % 7},${(i * 37) % 1000}.50,"a note, quoted"`)];
    v['v/shot.csv'] = { content: Buffer.from(lines.join('\n')), modified: new Date().toISOString() };
    const long: unknown[][] = [['Quarterly figures'], ['id', 'name', 'team', 'q1'], ...Array.from({ length: 3_000 }, (_, i) => [i, `p${i}`, 'crew', i * 3])];
    v['v/shot.xlsx'] = { content: fx.spreadsheet([['Long', long], ...fx.BUDGET_SHEETS] as never), modified: new Date().toISOString() };
    const page = await openWorkspace(rig);
    for (const path of ['v/shot.csv', 'v/shot.xlsx']) {
      await withProbe(page, (p, a) => p.viewer.open(a, a), path);
      await withProbe(page, (p, a) => p.viewer.controller(a).search(''), path);
      await page.waitForTimeout(300);
      await page.screenshot({ path: `/tmp/gridparse-shots/${tag}-${path.split('.').pop()}.png`, clip: { x: 0, y: 0, width: 820, height: 860 } });
    }
    await page.close();
  });
});
