import { describe, expect, it } from 'vitest';
import { shouldPromptUpgrade, UPGRADE_PROMPT_INTERVAL_MS } from './upgrade_prompt';

const ADDRESS = '0xAbCdEf0000000000000000000000000000000001';
const NOW = 1_800_000_000_000;
const base = { connectorKey: 'turnkeyhd', address: ADDRESS, kitReady: true, onboardingOpen: false, accountExists: true, promptedAt: {}, now: NOW };
const minutes = (m: number) => m * 60_000;

describe('the embedded-wallet upgrade prompt', () => {
  it.each([
    ['never prompted', {}, true],
    ['prompted 47 h 59 min ago', { promptedAt: { [ADDRESS.toLowerCase()]: NOW - minutes(47 * 60 + 59) } }, false],
    ['prompted 48 h ago', { promptedAt: { [ADDRESS.toLowerCase()]: NOW - UPGRADE_PROMPT_INTERVAL_MS } }, true],
    ['prompted for the lower-case address, asked with mixed case', { promptedAt: { [ADDRESS.toLowerCase()]: NOW - minutes(5) } }, false],
    ['prompted for another address only', { promptedAt: { '0x0000000000000000000000000000000000000002': NOW - minutes(5) } }, true],
    ['onboarding open', { onboardingOpen: true }, false],
    ['kit not ready', { kitReady: false }, false],
    ['no account yet', { accountExists: false }, false],
    ['turnkey wallet', { connectorKey: 'turnkey' }, true],
    ['the kit’s other embedded wallet', { connectorKey: 'dynamicwaas' }, false],
    ['a browser wallet', { connectorKey: 'metamask' }, false],
  ])('%s', (_name, change, prompt) => {
    expect(shouldPromptUpgrade({ ...base, ...change })).toBe(prompt);
  });
});
