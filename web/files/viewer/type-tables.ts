// Per type key: the highlight.js language of the code renderer and the MIME
// type of the image renderer.

export const codeLanguages: Readonly<Record<string, string>> = Object.freeze({
  ts: 'typescript', tsx: 'typescript',
  js: 'javascript', jsx: 'javascript', mjs: 'javascript', cjs: 'javascript',
  go: 'go', rs: 'rust', py: 'python', rb: 'ruby', java: 'java',
  c: 'c', h: 'c', cpp: 'cpp', cc: 'cpp', cs: 'csharp', php: 'php', swift: 'swift', kt: 'kotlin',
  sh: 'bash', bash: 'bash', zsh: 'bash',
  json: 'json', yaml: 'yaml', yml: 'yaml', toml: 'ini', ini: 'ini',
  css: 'css', scss: 'scss', sql: 'sql', xml: 'xml', html: 'xml',
  txt: 'plaintext', log: 'plaintext',
});

export const imageTypes: Readonly<Record<string, string>> = Object.freeze({
  png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp',
  svg: 'image/svg+xml', bmp: 'image/bmp', ico: 'image/x-icon', avif: 'image/avif',
});

export function imageTypeOf(ext: string): string {
  return Object.hasOwn(imageTypes, ext) ? imageTypes[ext] : 'application/octet-stream';
}

export function codeLanguageOf(ext: string): string | undefined {
  return Object.hasOwn(codeLanguages, ext) ? codeLanguages[ext] : undefined;
}
