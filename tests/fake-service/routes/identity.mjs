// The identity provider: "/oauth2/authorize" (the sample user is already
// signed in, so it answers the redirect at once) and "/oauth2/token".

import { html, json, redirect } from '../http.mjs';

const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export default function identityRoutes(r, service) {
  r.get('/oauth2/authorize', (call) => {
    const result = service.identity.authorize(call.query);
    if (result.error) {
      // Errors about the client or redirect URI are shown, never redirected.
      return html(`<!doctype html><title>Sign-in error</title><p>${escapeHtml(result.error)}</p>`, 400);
    }
    const target = new URL(result.redirectUri);
    target.searchParams.set('code', result.code);
    target.searchParams.set('state', result.state);
    return redirect(target.toString());
  });

  r.post('/oauth2/token', (call) => {
    const type = (call.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
    if (type !== 'application/x-www-form-urlencoded') {
      return json({ error: 'invalid_request', error_description: 'form body expected' }, 400);
    }
    const { status, body } = service.identity.token(call.form());
    return json(body, status, { 'Cache-Control': 'no-store' });
  });
}
