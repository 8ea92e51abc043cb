// The service's console page: opening it signs the sample user in to the
// console and sets the session cookie that the page's cookie probe finds.

import { html } from '../http.mjs';
import { SESSION_COOKIE } from '../identity.mjs';

export default function consoleRoutes(r, service) {
  r.get('/console', () => {
    const sid = service.identity.openSession();
    const name = service.data.user.name;
    return html(
      `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Lyrvan Pallix console</title></head>` +
        `<body style="font-family:sans-serif;margin:48px"><h1>Signed in</h1>` +
        `<p id="signed-in">You're signed in to Lyrvan Pallix as ${name}. Return to Lyrvan Desktop and continue.</p></body></html>`,
      200,
      { 'Set-Cookie': `${SESSION_COOKIE}=${encodeURIComponent(sid)}; Path=/; HttpOnly; SameSite=Lax` },
    );
  });
}
