// The assistant's rules: tool labels, the lines and title a proposal keeps,
// the build question, the prompt of each step and the records it makes.
import { describe, expect, it } from 'vitest';
import {
  aiBrief,
  aiDesignSystem,
  aiStandard,
  aiTemplate,
  assistantPrompt,
  assistantRequest,
  finishedReply,
  proposalLines,
  proposalTitle,
  textBlocks,
  toolCallLabel,
  toolLabel,
  toolResultLabel,
} from './assistant';
import { sampleFindings, sampleOutline } from './samples';

describe('tool labels', () => {
  it.each([
    ['search_vault', 'Searched your orvane vault'],
    ['VAULT', 'Searched your orvane vault'],
    ['WEB_lookup', 'Searched the web'],
    ['web_vault', 'Searched your orvane vault'],
    ['calc', 'calc'],
    ['', 'Tool'],
    [undefined, 'Tool'],
  ])('%s reads %s', (tool, label) => {
    expect(toolLabel(tool)).toBe(label);
  });

  it('adds the summary and the count', () => {
    expect(toolCallLabel('search_vault', 'q')).toBe('Searched your orvane vault · q');
    expect(toolCallLabel('search_vault', '')).toBe('Searched your orvane vault');
    expect(toolCallLabel(undefined, undefined)).toBe('Tool');
    expect(toolResultLabel('search_web', 5)).toBe('Searched the web · 5 sources');
  });
});

describe('proposal lines', () => {
  it('keeps the opening and the items without their marks, and drops the closing questions', () => {
    const reply = [
      'I searched your vault and the web.',
      '',
      '1. Purpose & scope',
      '2) Data classification',
      '- Access controls',
      '• Vendor assessment',
      '* 5. Incident response',
      '',
      'Shall I build it?',
      'Would you like me to go ahead and build the standard?',
    ].join('\n');
    expect(proposalLines(reply)).toEqual([
      'I searched your vault and the web.',
      'Purpose & scope',
      'Data classification',
      'Access controls',
      'Vendor assessment',
      'Incident response',
    ]);
  });

  it.each([
    ['do you want a shorter list?', []],
    ['Do you wanted it', ['Do you wanted it']],
    ['Ready when you are — build this one?  ', []],
    ['Shall we build it later.', ['Shall we build it later.']],
    ['We build it in phases?', []],
    ['We build items in phases?', ['We build items in phases?']],
    ['3.5 million users', ['3.5 million users']],
    ['- ', []],
    ['12.', []],
    ['\r\n  \n', []],
  ])('%j → %j', (reply, lines) => {
    expect(proposalLines(reply)).toEqual(lines);
  });
});

describe('proposal title', () => {
  it.each([
    [['Security review standard: eight sections', 'Scope'], 'Security review standard'],
    [['One two three four five six seven eight. Then more'], 'One two three four five six'],
    [['  Spaced   out   words  '], 'Spaced out words'],
    [['v2.0 rollout'], 'v2'],
    [[': nothing before'], 'Fallback'],
    [[], 'Fallback'],
  ])('%j → %s', (lines, title) => {
    expect(proposalTitle(lines, 'Fallback')).toBe(title);
  });
});

describe('the finished reply', () => {
  it.each([
    ['  I can build it for you.  ', 'I can build it for you.'],
    ['BUILD?', 'BUILD?'],
    ['We rebuild the outline.', 'We rebuild the outline.\n\nWould you like me to go ahead and build the standard?'],
    ['A builder helps.', 'A builder helps.\n\nWould you like me to go ahead and build the standard?'],
  ])('%j', (reply, finished) => {
    expect(finishedReply(reply, 'std')).toBe(finished);
  });

  it('names the step', () => {
    expect(finishedReply('Done.', 'brief')).toBe('Done.\n\nWould you like me to go ahead and build the research brief?');
  });
});

describe('the question sent', () => {
  it('is the text, a blank line and the instruction of the step', () => {
    expect(assistantPrompt('std', 'A SaaS review', false)).toBe(
      'A SaaS review\n\nSearch my vault and the web to ground the answer. Propose a standard for this. Lead with the tools you used, then give the standard as a concise numbered list. End by asking if I want you to build it.',
    );
    expect(assistantPrompt('tpl', 'Dark deck', true)).toBe(
      'Dark deck\n\nDo DEEP research: search my vault AND the web thoroughly across many sources before answering. Propose a template for this. Lead with the tools you used, then give the template as a concise short description. End by asking if I want you to build it.',
    );
    expect(assistantPrompt('brief', 'x', false)).toContain('give the research brief as a concise numbered list.');
    expect(assistantPrompt('ds', 'x', false)).toContain('give the design system as a concise short description.');
  });

  it('sends scope and model only when set', () => {
    expect(assistantRequest('p', '', '', '')).toEqual({ prompt: 'p' });
    expect(assistantRequest('p', 'prj_atlas', 'usr_mira', 'pallix-fast')).toEqual({ prompt: 'p', project: 'prj_atlas', person: 'usr_mira', llm_id: 'pallix-fast' });
  });
});

describe('text blocks', () => {
  it('ends a block at the first line break past the size, and keeps every character', () => {
    expect(textBlocks('', 4)).toEqual(['']);
    expect(textBlocks('abcdef', 4)).toEqual(['abcdef']);
    expect(textBlocks('ab\ncdef\ngh\n\nij', 4)).toEqual(['ab\ncdef\n', 'gh\n\nij']);
    expect(textBlocks('abcdef\n', 4)).toEqual(['abcdef\n']);
    // Growing text leaves the ended blocks as they were.
    const grown = textBlocks('ab\ncdef\ngh\n\nij and more\nstill', 4);
    expect(grown.slice(0, 1)).toEqual(['ab\ncdef\n']);
    expect(grown.join('')).toBe('ab\ncdef\ngh\n\nij and more\nstill');
  });
});

describe('records made from a proposal', () => {
  it('makes a standard of the lines, or of the sample outline', () => {
    const lines = ['Security review standard: eight sections', ...'bcdefgh'.split('')];
    expect(aiStandard('std-1', lines, '')).toEqual({
      id: 'std-1',
      name: 'AI · Security review standard',
      source: 'yours',
      sections: 8,
      usedBy: 0,
      description: 'Authored with Lyrvan from your prompt, grounded in vault + web.',
      outline: lines,
    });
    expect(aiStandard('std-2', [], 'prj_atlas')).toMatchObject({
      name: 'AI · Custom Standard',
      sections: 8,
      outline: [...sampleOutline],
      project: 'prj_atlas',
    });
  });

  it('makes a brief of the lines, or of the sample findings', () => {
    expect(aiBrief('brief-1', [], '')).toEqual({
      id: 'brief-1',
      topic: 'AI · Live research brief',
      source: 'yours',
      sourceCount: 41,
      freshness: 'just now',
      findings: [...sampleFindings],
    });
    expect(aiBrief('brief-2', ['One'], 'p').findings).toEqual(['One']);
  });

  it('makes the template and the design system from fixed values', () => {
    expect(aiTemplate('tpl-1', 'prj_atlas')).toEqual({
      id: 'tpl-1',
      name: 'AI · Custom Layout',
      previewVariant: 'doc',
      source: 'yours',
      targetFormats: 'DOCX · PDF',
      description: 'Authored with Lyrvan from your prompt.',
      project: 'prj_atlas',
    });
    expect(aiDesignSystem('ds-1', '')).toEqual({
      id: 'ds-1',
      name: 'AI · Brand System',
      logo: 'AI',
      colors: ['#0E1116', '#00EBFF', '#F5B23B', '#F5F7FA'],
      fonts: 'Inter · IBM Plex Serif',
      standards: ['Logo clear-space ≥ 1× mark', 'Contrast AA across all pairs', '8pt grid · radius 8px', 'Accent used only for action'],
      source: 'yours',
      usedBy: 0,
      description: 'Brand kit authored with Lyrvan.',
    });
  });
});
