// The element a bench page draws into: made by the page module itself, so
// every bench page is the same generated document (see chromium-rig.ts).
export function benchHost(style = '', { id = 'host', className = '' } = {}): HTMLElement {
  const host = document.createElement('div');
  host.id = id;
  if (className) host.className = className;
  if (style) host.setAttribute('style', style);
  document.body.appendChild(host);
  return host;
}

/** Signs the page in to the service at `base` as the holder of `token`, in `org`, from an empty local store. */
export function signIn({ base, org, token }: { base: string; org: string; token: string }): void {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', base);
  localStorage.setItem('lyrvan.tok.access', token);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', org);
}
