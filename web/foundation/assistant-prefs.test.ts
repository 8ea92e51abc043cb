// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function load(stored: Record<string, string>) {
  localStorage.clear();
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.resetModules();
  return import('./assistant-prefs');
}

beforeEach(() => localStorage.clear());

describe('assistant preferences', () => {
  it.each([
    [{}, '', false, 1],
    [{ 'lyrvan.ask.llm': 'gpt-large', 'lyrvan.ask.muted': '1', 'lyrvan.ask.rate': '1.4' }, 'gpt-large', true, 1.4],
    [{ 'lyrvan.ask.muted': 'true', 'lyrvan.ask.rate': 'fast' }, '', false, 1],
    [{ 'lyrvan.ask.muted': '0', 'lyrvan.ask.rate': '0' }, '', false, 1],
    [{ 'lyrvan.ask.rate': '-2' }, '', false, 1],
    [{ 'lyrvan.ask.rate': 'Infinity' }, '', false, 1],
    [{ 'lyrvan.ask.rate': '' }, '', false, 1],
    [{ 'lyrvan.ask.rate': '3' }, '', false, 3],
  ])('stored %j reads as model %j, muted %s, rate %s', async (stored, llm, muted, rate) => {
    const prefs = await load(stored);
    expect(prefs.selectedLlmId.value).toBe(llm);
    expect(prefs.voiceMuted.value).toBe(muted);
    expect(prefs.voiceRate.value).toBe(rate);
  });

  it('stores what the setters are given and survives a reload', async () => {
    const prefs = await load({});
    prefs.selectLlm('m-2');
    prefs.setVoiceMuted(true);
    prefs.setVoiceRate(1.75);
    expect(localStorage.getItem('lyrvan.ask.muted')).toBe('1');
    vi.resetModules();
    const again = await import('./assistant-prefs');
    expect([again.selectedLlmId.value, again.voiceMuted.value, again.voiceRate.value]).toEqual(['m-2', true, 1.75]);
    again.setVoiceMuted(false);
    expect(localStorage.getItem('lyrvan.ask.muted')).toBe('0');
  });

  it('keeps the new value for the page when storage refuses it', async () => {
    const prefs = await load({});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    prefs.setVoiceRate(0.8);
    expect(prefs.voiceRate.value).toBe(0.8);
    vi.restoreAllMocks();
  });
});
