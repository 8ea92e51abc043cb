// The notes the editor benches type into and reshape: mixed blocks of about
// 60 characters each, half of them paragraphs, the rest headings, list items,
// quotes, callouts, code, tables and dividers.

const WORDS = ['vault', 'plan', 'meeting', 'risk', 'note', 'budget', 'summary', 'draft', 'review', 'launch', 'design', 'brief'];
const words = (seed: number, n: number) => Array.from({ length: n }, (_, k) => WORDS[(seed * 7 + k * 5) % WORDS.length]).join(' ');

/** A note of `n` mixed blocks of about 60 characters each. */
export function mixedNote(n: number): string {
  const out: string[] = [];
  for (let i = 0; i < n; i++) {
    const text = `${words(i, 3)} **${words(i + 1, 1)}** [[${words(i + 2, 1)}]] ${words(i + 3, 3)}`;
    switch (i % 20) {
      case 0: out.push(`## ${words(i, 5)}`); break;
      case 3: case 4: out.push(`- ${text}`); break;
      case 6: out.push(`- [ ] ${text}`); break;
      case 8: out.push(`1. ${text}`); break;
      case 10: out.push(`> ${text}`); break;
      case 12: out.push(`> [!NOTE] 💡 color=blue\n> ${text}`); break;
      case 14: out.push('```ts\nconst x = ' + i + ';\nreturn x * 2;\n```'); break;
      case 16: out.push(`| Name | Owner |\n| --- | --- |\n| ${words(i, 2)} | ${words(i, 1)} |`); break;
      case 18: out.push('---'); break;
      default: out.push(`${text} with [a link](https://example.com/${i}) and *more*`);
    }
  }
  return out.join('\n\n');
}
