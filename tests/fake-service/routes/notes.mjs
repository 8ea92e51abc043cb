// Creating a note: POST "/api/mobile/notes" with {title, body, folder} writes
// "<folder>/<title>.md" in the organisation's vault, the name made unique
// with " 2", " 3" … (an existing file is never replaced), and answers {path}.

import { error, json } from '../http.mjs';
import { cleanPath } from './vault.mjs';

export default function noteRoutes(r, service) {
  r.post('/api/mobile/notes', (call) => {
    const input = call.json();
    if (!input || typeof input !== 'object') return error(400, 'bad_request', 'a JSON object is required');
    const folder = typeof input.folder === 'string' ? cleanPath(input.folder) : null;
    if (!folder) return error(400, 'bad_folder', 'folder is not a usable vault folder');
    const title = typeof input.title === 'string' ? input.title.trim() : '';
    if (!title) return error(400, 'bad_title', 'title is required');
    if (/[/\\\u0000-\u001f\u007f]/.test(title) || title === '.' || title === '..') {
      return error(400, 'bad_title', 'title cannot name a file');
    }
    const body = typeof input.body === 'string' ? input.body : '';
    const files = (service.data.vault[call.org] ||= {});
    let path = `${folder}/${title}.md`;
    for (let n = 2; path in files; n++) path = `${folder}/${title} ${n}.md`;
    files[path] = { content: Buffer.from(body, 'utf8'), modified: new Date().toISOString() };
    return json({ path });
  });
}
