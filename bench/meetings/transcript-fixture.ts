// The generated three-hour meeting the meetings benches share: lines of about
// 100 characters by 7 speakers in the three line styles a stored transcript
// holds (bold name, listed bold name, plain name), with numbers, dates,
// decimals and questions.
import { seededRandom } from '../seeded-random';

const SPEAKERS = ['Alice', 'Bob', 'Carol Ng', "Dan O'Neil", 'Eve', 'Farid', 'Grace-Li'];
const SENTENCES = [
  'We need to review the onboarding numbers.',
  'Revenue grew 12% to $4.5m this quarter.',
  "I'll send the deck on Friday.",
  'Can we ship v2.0 by next week?',
  'The error rate dropped to 0.3 percent.',
  'That sounds fine to me.',
  'We agreed to move the launch to 3/14.',
  'Latency is around 250 ms at peak.',
  'Who owns the billing migration?',
  'Let us keep going with the plan.',
  'Marketing will draft the announcement.',
  'We have 40k users on the beta.',
  'Honestly I am not sure about that.',
  'Decision: we finalize pricing on 2024-03-05.',
  'Wait... what happened to the old dashboard?',
  'It costs 4. Then 5 more for support.',
  'Good point, thanks.',
  'The team should follow up with legal.',
];

/** LINES transcript lines of about 100 characters each. */
export function transcript(lines: number, seed: number): string {
  const rnd = seededRandom(seed);
  const out: string[] = ['# Weekly product sync', ''];
  for (let i = 0; i < lines; i++) {
    const speaker = SPEAKERS[Math.floor(rnd() * SPEAKERS.length)];
    const said: string[] = [];
    for (let length = 0; length < 80; ) {
      const s = SENTENCES[Math.floor(rnd() * SENTENCES.length)];
      said.push(s);
      length += s.length + 1;
    }
    const text = said.join(' ');
    const style = rnd();
    out.push(style < 0.4 ? `**${speaker}:** ${text}` : style < 0.7 ? `- **${speaker}**: ${text}` : `${speaker}: ${text}`);
  }
  return out.join('\n');
}

