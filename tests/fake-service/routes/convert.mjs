// Office-to-PDF conversion as the web application posts it: {"path": a vault
// path} with the session cookie (or a bearer token from the desktop build).
// It answers a PDF of two pages naming the file; tests switch it to the other
// answers the service gives (a JSON vault path, {}, a failure) with
// `svc.switches.respond({ path: '/api/desktop/convert', ... })`.

import { bytes, error } from '../http.mjs';
import { writePdf } from '../pdf-writer.mjs';

export default function convertRoutes(r, service) {
  r.post('/api/desktop/convert', (call) => {
    const body = call.json();
    const path = body && typeof body.path === 'string' ? body.path : '';
    if (!path) return error(400, 'bad_request', 'path is required');
    const file = (service.data.vault[call.org] || {})[path];
    if (!file) return error(404, 'not_found', `no file ${path}`);
    const name = path.split('/').pop();
    const pdf = writePdf({ pages: [[`Converted from ${name}`, 'needle on the first slide'], ['Second slide']] });
    return bytes(pdf, 'application/pdf');
  });
}
