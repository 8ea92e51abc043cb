import { describe, expect, it } from 'vitest';
import { capabilityChips, isOnDevice, modelCaps, providerLabel } from './models';

describe('model rules', () => {
  it.each([
    // provider, name, id -> tools, vision, ctx, provider label
    [' ANTHROPIC ', 'CLAUDE-3-OPUS', 'c3', true, true, '200K', 'Anthropic'],
    ['google-gemini', 'Flash', 'g', false, true, '1M', 'Gemini'],
    ['google-gemini', 'gemini-1.5-pro', 'g', false, true, '1M', 'Gemini'],
    ['lyrvan', 'Anything', 'x', false, undefined, '', 'On-device'],
    ['openai', 'gpt-4o-mini', 'o', true, true, '128K', 'OpenAI'],
    ['openai', 'gpt-4', 'o', true, undefined, '32K', 'OpenAI'],
    ['openai', 'gpt-4-32k-0613', 'o', true, undefined, '32K', 'OpenAI'],
    ['together', 'Foo-o3-ish', 't', true, true, '128K', 'Together'],
    ['groq', 'qwen-2.5-vl-72b', 'q', true, true, '64K', 'Groq'],
    ['ollama', 'llava:13b', 'l', false, true, '', 'Ollama'],
    ['my-ollama-box', 'mistral', 'm', false, undefined, '', 'my-ollama-box'],
    ['Northwind Labs', 'Studio Writer', 's', true, undefined, '', 'Northwind Labs'],
    ['', 'Plain', 'p', true, undefined, '', 'Model'],
    [undefined, 'Plain', 'p', true, undefined, '', 'Model'],
    [42, 'Plain', 'p', true, undefined, '', '42'],
  ])('provider %j, name %j: tools %s, vision %s, context %j, label %j', (provider, name, id, tools, vision, ctx, label) => {
    const m = { id, name, provider } as never;
    const caps = modelCaps(m);
    expect([caps.tools, caps.vision, caps.ctx, providerLabel(m)]).toEqual([tools, vision, ctx, label]);
  });

  it('treats the handler id as on-device whatever its provider, with no vision or context chip', () => {
    const m = { id: 'lyrvan-handler', name: 'GPT-4o vision', provider: 'openai' };
    expect(isOnDevice(m)).toBe(true);
    expect(providerLabel(m)).toBe('On-device');
    expect(capabilityChips(modelCaps(m))).toEqual([
      { text: 'Tools ✕', title: 'Chat-only — no vault tools', state: 'off' },
      { text: 'On-device', title: 'Runs on your device' },
    ]);
  });

  it('lists the chips in order: tools, vision, context', () => {
    expect(capabilityChips(modelCaps({ id: 'a', name: 'claude 3 haiku', provider: 'anthropic' }))).toEqual([
      { text: 'Tools ✓', title: 'Supports agentic vault tools', state: 'on' },
      { text: 'Vision ✓', title: 'Accepts images' },
      { text: '200K', title: 'Context window' },
    ]);
  });
});
