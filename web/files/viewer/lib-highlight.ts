// highlight.js with every language it ships, in an instance of the viewer's
// own: the chat answers keep their highlighter with the common set, whose
// automatic detection must not start choosing among all languages.
import core from 'highlight.js/lib/core';
import type { HLJSApi, LanguageFn } from 'highlight.js';

const languages = import.meta.glob<LanguageFn>(
  ['../../../node_modules/highlight.js/es/languages/*.js', '!../../../node_modules/highlight.js/es/languages/*.js.js'],
  { eager: true, import: 'default' },
);

export const hljs: HLJSApi = core.newInstance();
for (const [file, lang] of Object.entries(languages)) {
  hljs.registerLanguage(file.slice(file.lastIndexOf('/') + 1, -3), lang);
}
