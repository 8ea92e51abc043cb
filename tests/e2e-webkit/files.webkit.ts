// The Files surface in the real program: a folder from the tree, its preview,
// the file opened in the document viewer beside it, a vault-wide name search
// and a deletion that reaches the service.
import { expect, it } from 'vitest';
import { useLane } from './lane';

const lane = useLane();

it('browses a folder, previews and opens a file in the viewer, searches the vault and deletes a file', async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/files');

  await app.click('[data-folder="reports"] .fl3-nodebtn');
  await app.waitFor('the rows of reports', () => {
    const paths = Array.from(document.querySelectorAll('tr[data-fpath]'), (r) => r.getAttribute('data-fpath'));
    return paths.join(',') === 'reports/2025,reports/q1.md';
  }, []);
  expect(await app.texts('.fl3-crumb')).toEqual(['Vault', 'reports']);

  await app.click('tr[data-fpath="reports/q1.md"] .fl3-nametext');
  await app.find({ text: /^---\s+title: Q1 report/, within: '.fl3-preview-body' });
  await app.click({ role: 'button', name: 'Open', within: '.fl3-preview-actions' });
  await app.waitFor('the viewer to show q1.md', () => {
    const tab = document.querySelector('.viewer-tab.is-active');
    return tab?.querySelector('.viewer-tab-title')?.textContent === 'q1.md' && tab.querySelector('[data-phase="ready"]') !== null;
  }, []);
  await app.find({ text: /Revenue grew 14%/, within: '.viewer-md' });
  // Beside the canvas the preview gives way (it folds) and the table stays whole.
  await app.waitFor('the preview to give way', () => document.querySelector('.fl3-previewpane')!.getClientRects().length === 0, []);
  expect(await app.evaluate(() => {
    const root = document.querySelector('.fl3-root')!;
    return root.scrollWidth <= root.clientWidth;
  })).toBe(true);
  await app.click('button[title="Close canvas"]');
  await app.gone('aside.viewer-canvas');

  await app.fill('.fl3-search input', 'retro');
  expect(await app.text('tr[data-fpath="archive/2024/q4/retro.txt"] .fl3-nametext')).toBe('archive/2024/q4/retro.txt');
  expect(await app.texts('.fl3-modelabel')).toEqual(['Search results']);

  // The program answers confirm() with a modal GTK dialog that the driver
  // cannot reach; the page's yes stands in for the user's.
  // The toast is seen by a recorder, not by polling: on a busy machine it
  // may be gone before the next look.
  await app.evaluate(() => {
    window.confirm = () => true;
    const seen: string[] = ((window as unknown as { __toasts: string[] }).__toasts = []);
    new MutationObserver(() => {
      for (const t of document.querySelectorAll('.fl3-toast')) if (t.textContent) seen.push(t.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await app.click('tr[data-fpath="archive/2024/q4/retro.txt"] .fl3-nametext');
  // The actions move down once the text replaces the loading lines: a click
  // aimed before that lands beside the button.
  await app.find({ text: /^Retro, Q4 2024/, within: '.fl3-preview-body' });
  await app.click({ role: 'button', name: 'Delete', within: '.fl3-preview-actions' });
  expect(await app.waitFor('the toast', () => (window as unknown as { __toasts: string[] }).__toasts.find((t) => t === 'Deleted') ?? null, [])).toBe('Deleted');
  await app.gone('tr[data-fpath="archive/2024/q4/retro.txt"]');
  const deletes = app.service.log.filter('DELETE', '/api/mobile/vault/file');
  expect(deletes.map((e) => new URLSearchParams(e.query).get('path'))).toEqual(['archive/2024/q4/retro.txt']);
  expect(Object.keys(app.service.data.vault.org_northwind)).not.toContain('archive/2024/q4/retro.txt');
});
