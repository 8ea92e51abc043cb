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
