// A meeting as a markdown file: the text, its file name, and the download.

import { downloadText as saveText } from '../foundation/download';
import type { MeetingRecord } from './client';
import { durationOf, meetingDateTime, type SummaryView } from './meeting-summary';

export interface ExportInput {
  title: string;
  meeting: MeetingRecord;
  summary: SummaryView | null;
  /** The stored transcript, exactly as stored. */
  transcript: string;
}

/** The export's text: lines joined by line feeds, so a last empty line leaves the text ending in one. */
export function exportMarkdown({ title, meeting, summary, transcript }: ExportInput): string {
  const lines: string[] = [`# ${title}`, ''];
  const when = meetingDateTime(meeting.date);
  if (when) {
    const minutes = durationOf(meeting);
    lines.push(`_${when}${minutes === null ? '' : ` · ${minutes} min`}_`, '');
  }
  if (summary) {
    const section = (head: string, body: string[]) => {
      if (body.length) lines.push(head, ...body, '');
    };
    if (summary.overview) section('## Overview', [summary.overview]);
    section('## Outline', summary.outline.map((e) => `- ${e.t}`));
    section(
      '## Action items',
      summary.action_items.map((a) => `- [ ] ${a.text}${a.assignee ? ` — ${a.assignee}` : ''}${a.due ? ` (due ${a.due})` : ''}`),
    );
    section('## Decisions', summary.decisions.map((d) => `- ${d}`));
    section('## Risks', summary.risks.map((r) => `- ${r}`));
    if (summary.keywords.length) section('## Keywords', [summary.keywords.join(', ')]);
  }
  if (transcript) lines.push('## Transcript', '', transcript);
  return lines.join('\n');
}

/** The file name: runs of characters other than ASCII letters, digits, "_", "." and "-" become one "-", cut to 60. */
export function exportFileName(title: string): string {
  return `${title.replace(/[^A-Za-z0-9_.-]+/g, '-').slice(0, 60)}.md`;
}

const RELEASE_AFTER_MS = 1500;

/** Hands TEXT to the browser as a downloaded markdown file named NAME; false when that failed. */
export function downloadText(name: string, text: string): boolean {
  return saveText(name, text, RELEASE_AFTER_MS);
}
