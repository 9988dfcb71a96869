import { describe, expect, it } from 'vitest';
import { accountBannerItems } from './account_banners';

describe("the account's top-banner items", () => {
  it.each([
    ['nothing to say', { hasWallet: true, supportSession: false, flagged: false, geoBlocked: false }, []],
    ['support session with a wallet', { hasWallet: true, supportSession: true, flagged: false, geoBlocked: false }, ['impersonating:impersonating_banner']],
    ['support token without a wallet', { hasWallet: false, supportSession: true, flagged: false, geoBlocked: false }, []],
    ['flagged wins over the geo block', { hasWallet: true, supportSession: false, flagged: true, geoBlocked: true }, ['wallet-flagged:wallet_flagged_description']],
    ['geo block with a wallet', { hasWallet: true, supportSession: false, flagged: false, geoBlocked: true }, ['geo-blocked:geo_banner_user_address']],
    ['geo block without a wallet', { hasWallet: false, supportSession: false, flagged: false, geoBlocked: true }, ['geo-blocked:geo_banner_no_user_address']],
    ['support session and geo block', { hasWallet: true, supportSession: true, flagged: false, geoBlocked: true }, ['impersonating:impersonating_banner', 'geo-blocked:geo_banner_user_address']],
  ])('%s', (_name, inputs, expected) => {
    expect(accountBannerItems(inputs).map((i) => `${i.id}:${i.textKey}`)).toEqual(expected);
  });

  it('only the support session can be dismissed', () => {
    const items = accountBannerItems({ hasWallet: true, supportSession: true, flagged: true, geoBlocked: false });
    expect(items.map((i) => [i.id, i.closable, i.variant])).toEqual([
      ['impersonating', true, 'danger'],
      ['wallet-flagged', false, 'danger'],
    ]);
    expect(items[0]!.text).toBe('⚠️ You are currently impersonating...');
  });
});
