import { describe, expect, it } from 'vitest';
import { orderLimitsForTier, tierFamily, tierNamedKey, tierNaming } from './tier';

describe('tier naming', () => {
  it('keeps the naming an address was shown: the hash reads UTF-16 units', () => {
    // over code points these two would be "advanced"
    expect(tierNaming({ env: 'mainnet', sessionOverride: null, address: '😀' })).toBe('premium');
    expect(tierNaming({ env: 'mainnet', sessionOverride: null, address: '0x🏁' })).toBe('premium');
  });

  it.each([
    ['a connected address in the lower half', { env: 'mainnet', sessionOverride: null, address: '0xabcdef0123456789abcdef0123456789abcdef01' }, 'advanced'],
    ['a connected address in the upper half', { env: 'mainnet', sessionOverride: null, address: '0x0000000000000000000000000000000000000001' }, 'premium'],
    ['the address in upper case', { env: 'mainnet', sessionOverride: null, address: '0xABCDEF0123456789ABCDEF0123456789ABCDEF01' }, 'advanced'],
    ['no address', { env: 'mainnet', sessionOverride: null, address: null }, 'premium'],
    ['the session override', { env: 'mainnet', sessionOverride: 'advanced', address: '0x0000000000000000000000000000000000000001' }, 'advanced'],
    ['an unknown session override', { env: 'mainnet', sessionOverride: 'gold', address: null }, 'premium'],
    ['the wendmark edition, whatever else', { env: 'wendmark-mainnet', sessionOverride: 'advanced', address: '0xabcdef0123456789abcdef0123456789abcdef01' }, 'premium'],
    ['the wendmark test network', { env: 'wendmark-testnet', sessionOverride: null, address: '0xabcdef0123456789abcdef0123456789abcdef01' }, 'premium'],
  ] as const)('%s', (_, input, naming) => {
    expect(tierNaming(input)).toBe(naming);
  });

  it('renames only the two premium keys under the advanced naming', () => {
    expect(tierNamedKey('api_errors.encourage_to_premium', 'advanced')).toBe('api_errors.encourage_to_premium_advanced');
    expect(tierNamedKey('api_errors.maker_only_api_key_can_only_be_used_with_premium_accounts', 'advanced')).toBe(
      'api_errors.maker_only_api_key_can_only_be_used_with_premium_accounts_advanced',
    );
    expect(tierNamedKey('api_errors.encourage_to_premium', 'premium')).toBe('api_errors.encourage_to_premium');
    expect(tierNamedKey('api_errors.invalid_nonce', 'advanced')).toBe('api_errors.invalid_nonce');
  });
});

describe('order limits by tier', () => {
  it.each([
    [null, 'mainnet', [250, 30, 50, 10]],
    ['standard', 'mainnet', [250, 30, 50, 10]],
    ['plus', 'mainnet', [750, 250, 500, 100]],
    ['premium', 'mainnet', [1500, 1000, 1000, 100]],
    ['premium_4', 'pexa-mainnet', [1500, 1000, 1000, 100]],
    ['premium', 'wendmark-mainnet', [1000, 1000, 2000, 160]],
    ['premium_6', 'wendmark-testnet', [1000, 1000, 2000, 160]],
    ['plus', 'wendmark-mainnet', [1000, 1000, 200, 16]],
    [null, 'wendmark-mainnet', [1000, 1000, 200, 16]],
  ] as const)('%s in %s', (tier, env, [active, activePerMarket, pending, pendingPerMarket]) => {
    expect(orderLimitsForTier(tier, env)).toEqual({
      maxActiveOrders: active,
      maxActiveOrdersPerMarket: activePerMarket,
      maxPendingOrders: pending,
      maxPendingOrdersPerMarket: pendingPerMarket,
    });
  });

  it('reads premium tier names as premium and anything unknown as standard', () => {
    expect(['premium_1', 'premium_7', 'premium', 'plus', 'premiumx', 'gold', undefined].map(tierFamily)).toEqual([
      'premium', 'premium', 'premium', 'plus', 'standard', 'standard', 'standard',
    ]);
  });
});
