// What Ask tells about a model from its id, name and provider alone: whether
// it runs on the device, can use the vault tools, takes images, how large its
// context window is, and a display name for its provider.

import { h } from 'preact';
import type { LlmEntry } from '../foundation/loaders';
import { asText } from './ask-stream';

export interface ModelCapabilities {
  tools: boolean;
  vision?: true;
  ctx: string;
  onDevice: boolean;
}

const norm = (v: unknown) => asText(v).trim().toLowerCase();

export function isOnDevice(m: LlmEntry): boolean {
  return asText(m?.id) === 'lyrvan-handler' || norm(m?.provider) === 'lyrvan';
}

const CHAT_ONLY_PROVIDERS = new Set(['lyrvan', 'handler', 'on-device', 'ondevice', 'google-gemini', 'gemini', 'google', 'ollama']);

const VISION = [
  /(vision|llava|bakllava|-vl\b|\bvl-)/,
  /(gpt-4o|gpt-4\.1|gpt-4-turbo|o1|o3|o4)/,
  /(claude-3|claude-4|claude 3|claude 4|sonnet|opus|haiku)/,
];

const CONTEXT: ReadonlyArray<readonly [RegExp, string]> = [
  [/(gemini-1\.5|gemini-2|gemini 1\.5|gemini 2)/, '1M'],
  [/(claude-3|claude-4|sonnet|opus|haiku|claude 3|claude 4)/, '200K'],
  [/(gpt-4o|gpt-4\.1|gpt-4-turbo|o1|o3|o4|128k)/, '128K'],
  [/(gpt-4\b|32k)/, '32K'],
  [/(deepseek|qwen|llama-3|mixtral|64k)/, '64K'],
];

export function modelCaps(m: LlmEntry): ModelCapabilities {
  if (isOnDevice(m)) return { tools: false, ctx: '', onDevice: true };
  const provider = norm(m?.provider);
  const name = norm(m?.name);
  const tools = !(CHAT_ONLY_PROVIDERS.has(provider) || provider.includes('gemini') || provider.includes('ollama'));
  const caps: ModelCapabilities = { tools, ctx: '', onDevice: false };
  if (VISION.some((re) => re.test(name)) || provider.includes('gemini') || name.includes('gemini')) caps.vision = true;
  const rule = CONTEXT.find(([re]) => re.test(name));
  caps.ctx = rule ? rule[1] : provider.includes('gemini') ? '1M' : '';
  return caps;
}

const PROVIDER_LABELS: Record<string, string> = {
  anthropic: 'Anthropic',
  openai: 'OpenAI',
  'google-gemini': 'Gemini',
  gemini: 'Gemini',
  mistral: 'Mistral',
  cohere: 'Cohere',
  'xai-grok': 'xAI',
  deepseek: 'DeepSeek',
  groq: 'Groq',
  together: 'Together',
  fireworks: 'Fireworks',
  perplexity: 'Perplexity',
  openrouter: 'OpenRouter',
  vllm: 'vLLM',
  'lm-studio': 'LM Studio',
  tgi: 'TGI',
  ollama: 'Ollama',
  custom: 'Self-hosted',
};

export function providerLabel(m: LlmEntry): string {
  if (isOnDevice(m)) return 'On-device';
  const raw = asText(m?.provider);
  const key = raw.trim().toLowerCase();
  if (key === '') return 'Model';
  return Object.prototype.hasOwnProperty.call(PROVIDER_LABELS, key) ? PROVIDER_LABELS[key] : raw;
}

export interface CapabilityChip {
  text: string;
  title: string;
  /** "on" / "off" for the tools chip. */
  state?: 'on' | 'off';
}

/** The chips in order: tools always, then vision, context window and on-device when they apply. */
export function capabilityChips(caps: ModelCapabilities): CapabilityChip[] {
  const chips: CapabilityChip[] = [
    caps.tools
      ? { text: 'Tools ✓', title: 'Supports agentic vault tools', state: 'on' }
      : { text: 'Tools ✕', title: 'Chat-only — no vault tools', state: 'off' },
  ];
  if (caps.vision) chips.push({ text: 'Vision ✓', title: 'Accepts images' });
  if (caps.ctx) chips.push({ text: caps.ctx, title: 'Context window' });
  if (caps.onDevice) chips.push({ text: 'On-device', title: 'Runs on your device' });
  return chips;
}

export function CapabilityChips({ caps }: { caps: ModelCapabilities }) {
  return h(
    'span',
    { class: 'ask-chips' },
    capabilityChips(caps).map((c) =>
      h('span', { key: c.text, class: `ask-chip${c.state ? ` is-${c.state}` : ''}`, title: c.title }, c.text),
    ),
  );
}
