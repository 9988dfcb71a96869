import i18next from 'i18next';
import { describe, expect, it, vi } from 'vitest';
import { createAnalytics } from '../../services/analytics';
import { changeLanguage } from './change_language';

async function setup() {
  const instance = i18next.createInstance();
  await instance.init({ lng: 'en', fallbackLng: 'en', resources: { en: { translations: {} } } });
  const tracked: unknown[][] = [];
  const analytics = createAnalytics({ token: '', apiHost: '', createClient: () => { throw new Error('off'); } });
  analytics.track = (...args: unknown[]) => void tracked.push(args);
  const stored = new Map<string, string>();
  const storage = () => ({ setItem: (k: string, v: string) => void stored.set(k, v) });
  const play = vi.fn();
  return { instance, tracked, analytics, stored, storage, play };
}

describe('changeLanguage', () => {
  it('tracks the change, stores it and switches the engine', async () => {
    const s = await setup();
    await changeLanguage('ja', { funMode: false, ...s });
    expect(s.tracked).toEqual([['Language Updated', { oldLanguage: 'en', newLanguage: 'ja' }]]);
    expect(s.stored.get('selected_locale')).toBe('ja');
    expect(s.instance.language).toBe('ja');
    expect(s.play).not.toHaveBeenCalled();
  });

  it.each([
    ['es', true, true],
    ['es', false, false],
    ['ru', true, false],
  ])('to %s with fun mode %s plays "velbo": %s', async (language, funMode, plays) => {
    const s = await setup();
    await changeLanguage(language as 'es', { funMode, ...s });
    expect(s.play.mock.calls).toEqual(plays ? [['velbo']] : []);
  });

  it('still switches when storage refuses the write', async () => {
    const s = await setup();
    await changeLanguage('zh', { funMode: false, ...s, storage: () => ({ setItem: () => { throw new Error('quota'); } }) });
    expect(s.instance.language).toBe('zh');
  });
});
