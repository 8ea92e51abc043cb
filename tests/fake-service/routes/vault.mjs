// The vault of the active organisation: listing a folder, reading, writing and
// removing a file or a whole folder. The organisation comes from the "org"
// query or the organisation header.

import { bytes, contentTypeOf, error, json } from '../http.mjs';

// Null for a path the service refuses: a "." or ".." segment, or a backslash
// (which some file systems read as a separator).
export function cleanPath(raw) {
  if ((raw || '').includes('\\')) return null;
  const path = (raw || '').replace(/^\/+|\/+$/g, '');
  if (path.split('/').some((seg) => seg === '..' || seg === '.')) return null;
  return path;
}

export default function vaultRoutes(r, service) {
  const vaultOf = (org) => (service.data.vault[org] ||= {});

  r.get('/api/mobile/vault/tree', (call) => {
    const prefix = cleanPath(call.query.get('prefix'));
    if (prefix === null) return error(400, 'bad_path', 'invalid prefix');
    const files = vaultOf(call.org);
    const base = prefix ? prefix + '/' : '';
    const seen = new Map();
    for (const [path, file] of Object.entries(files)) {
      if (!path.startsWith(base)) continue;
      const rest = path.slice(base.length);
      const slash = rest.indexOf('/');
      if (slash === -1) {
        seen.set(rest, { path, name: rest, is_dir: false, size: file.content.length, modified: file.modified });
      } else {
        const name = rest.slice(0, slash);
        if (!seen.has(name)) seen.set(name, { path: base + name, name, is_dir: true });
      }
    }
    const nodes = [...seen.values()].sort((a, b) => Number(b.is_dir) - Number(a.is_dir) || a.name.localeCompare(b.name));
    return json({ nodes });
  });

  // The typed lists: the markdown files right under "lists/", named by their
  // "list:" line, else by the file name.
  r.get('/api/mobile/lists', (call) => {
    const lists = Object.entries(vaultOf(call.org))
      .filter(([path]) => /^lists\/[^/]+\.md$/.test(path))
      .sort(([a], [b]) => a.localeCompare(b))
      .map(([path, file]) => {
        const id = path.slice('lists/'.length, -'.md'.length);
        const text = file.content.toString('utf8');
        const head = text.startsWith('---\n') ? text.slice(4, Math.max(4, text.indexOf('\n---', 3))) : '';
        const line = head.split('\n').find((l) => /^\s*list:\s*\S/.test(l));
        const name = line ? line.slice(line.indexOf(':') + 1).trim() : id;
        return { path, name, id, size: file.content.length };
      });
    return json({ lists });
  });

  r.get('/api/mobile/vault/file', (call) => {
    const path = cleanPath(call.query.get('path'));
    if (!path) return error(400, 'bad_path', 'path is required');
    const file = vaultOf(call.org)[path];
    if (!file) return error(404, 'not_found', `no file ${path}`);
    return bytes(file.content, contentTypeOf(path));
  });

  r.put('/api/mobile/vault/file', (call) => {
    const path = cleanPath(call.query.get('path'));
    if (!path) return error(400, 'bad_path', 'path is required');
    // The content type is kept as sent, so tests can read what a writer declared.
    vaultOf(call.org)[path] = {
      content: Buffer.from(call.body), modified: new Date().toISOString(), contentType: call.headers['content-type'] || '',
    };
    return json({ ok: true, path, size: call.body.length });
  });

  r.delete('/api/mobile/vault/file', (call) => {
    const path = cleanPath(call.query.get('path'));
    if (!path) return error(400, 'bad_path', 'path is required');
    const files = vaultOf(call.org);
    if (path in files) {
      delete files[path];
      return json({ ok: true, path });
    }
    // A folder exists while it holds files; deleting it removes them all.
    const inside = Object.keys(files).filter((p) => p.startsWith(path + '/'));
    if (inside.length === 0) return error(404, 'not_found', `no file ${path}`);
    for (const p of inside) delete files[p];
    return json({ ok: true, path, removed: inside.length });
  });
}
