import { describe, expect, it, vi } from 'vitest';
import { checkoutConfig, createFakeCheckoutKit, type CheckoutBlock, type CheckoutWithdrawal } from '../deposit/checkout_kit';
import {
  checkoutSecureWithdraw,
  checkoutSourceBalances,
  checkoutSourceTokens,
  checkoutWithdrawal,
  startCheckoutWithdrawal,
  withdrawIntegrationChoice,
  type CheckoutAsset,
  type CheckoutWithdrawalInput,
  type SecureWithdrawDeps,
  type WithdrawIntegrationInputs,
} from './checkout_withdraw';

const USDC: CheckoutAsset = { asset_id: 3, symbol: 'USDC', size_decimals: 6, min_withdrawal_amount: '1' };
const ETH: CheckoutAsset = { asset_id: 1, symbol: 'ETH', size_decimals: 8, min_withdrawal_amount: '0.005' };
const SPY: CheckoutAsset = { asset_id: 20, symbol: 'SPY', size_decimals: 4 };
const EXCLUDED: CheckoutAsset = { asset_id: 42, symbol: 'XCL', size_decimals: 6, min_withdrawal_amount: '1' };
const ASSETS = [USDC, ETH, SPY, EXCLUDED];
const BY_ID = Object.fromEntries(ASSETS.map((a) => [a.asset_id, a]));
const L1 = 11155111;

describe('withdraw integration', () => {
  const open: WithdrawIntegrationInputs = {
    kitAvailable: true,
    funFlowEnabled: false,
    remoteFunFlow: true,
    mainnetNonPexa: true,
    isMainAccount: true,
    accountExists: true,
    geoBlocked: false,
    stored: undefined,
  };
  it.each<[string, Partial<WithdrawIntegrationInputs>, string, string]>([
    ['every condition met, nothing stored', {}, 'funkit', 'funkit'],
    ['the address flag alone turns it on', { remoteFunFlow: false, funFlowEnabled: true }, 'funkit', 'funkit'],
    ['the stored classic choice', { stored: 'quarvel' }, 'funkit', 'quarvel'],
    ['a stored value that is no integration', { stored: 'other' }, 'funkit', 'funkit'],
    ['no kit in this build', { kitAvailable: false, stored: 'funkit' }, 'quarvel', 'quarvel'],
    ['neither flag', { remoteFunFlow: false }, 'quarvel', 'quarvel'],
    ['a test network or the pexa edition', { mainnetNonPexa: false }, 'quarvel', 'quarvel'],
    ['a sub-account', { isMainAccount: false }, 'quarvel', 'quarvel'],
    ['no account yet', { accountExists: false }, 'quarvel', 'quarvel'],
    ['geo-blocked', { geoBlocked: true, stored: 'funkit' }, 'quarvel', 'quarvel'],
  ])('%s', (_, change, potential, selected) => {
    expect(withdrawIntegrationChoice({ ...open, ...change })).toEqual({ potentialIntegration: potential, selectedIntegration: selected });
  });
});

describe('what the kit is handed', () => {
  it('offers the tokenised funds as sources only in the wendmark edition, and never the excluded asset', () => {
    expect(checkoutSourceTokens(ASSETS, false)).toEqual(['USDC', 'ETH']);
    expect(checkoutSourceTokens(ASSETS, true)).toEqual(['USDC', 'ETH', 'SPY']);
  });

  it.each([
    ['outside the unified mode USDC is the free perps USDC', false, { USDC: '40.5', ETH: '0.25', SPY: '0' }],
    ['in the unified mode USDC is the USDC asset balance', true, { USDC: '1010', ETH: '0.25', SPY: '0' }],
  ])('%s', (_, unified, expected) => {
    expect(checkoutSourceBalances({ assets: ASSETS, unified, usdcAssetBalance: 1010, perpsTransferable: 40.5, spotTransferable: { 1: 0.25, 20: null } })).toEqual(expected);
  });

  it('names the product by edition, passes the sign-in address only when there is one and sits under the page dialogs', () => {
    const main = checkoutConfig({ wendmark: false, apiKey: 'k'.repeat(40), qrLoginAddress: '', portfolioHref: 'https://x/portfolio' });
    expect(main).toMatchObject({ appName: 'Quarvel', modalZIndex: 49, overlayBlur: false, confirmation: { destination: 'Quarvel Account', href: 'https://x/portfolio' } });
    expect(main).not.toHaveProperty('externalUserId');
    expect(checkoutConfig({ wendmark: true, apiKey: '', qrLoginAddress: '0xabc', portfolioHref: '' })).toMatchObject({ appName: 'Quarvel (Wendmark)', externalUserId: '0xabc' });
  });
});

describe('the secure withdrawal the kit asks for', () => {
  const deps = (change: Partial<SecureWithdrawDeps> = {}) => {
    const send = vi.fn(async () => ({ hash: '0xfeed' }));
    return { send, deps: { accountIndex: 77, l1ChainId: L1, assets: BY_ID, unified: false, send, ...change } };
  };

  it.each<[string, Partial<SecureWithdrawDeps>, { assetIndex: number; amount: string; chainId: number }, Record<string, unknown>]>([
    ['perps USDC outside the unified mode', {}, { assetIndex: 3, amount: '12.345678', chainId: L1 }, { assetId: 3, routeType: 0, assetAmount: '12345678' }],
    ['spot USDC in the unified mode', { unified: true }, { assetIndex: 3, amount: '1.5', chainId: L1 }, { assetId: 3, routeType: 1, assetAmount: '1500000' }],
    ['another asset from spot, in its own decimals', {}, { assetIndex: 1, amount: '0.1', chainId: L1 }, { assetId: 1, routeType: 1, assetAmount: '10000000' }],
  ])('%s', async (_, change, args, sent) => {
    const { send, deps: d } = deps(change);
    expect(await checkoutSecureWithdraw(d, args)).toBe('0xfeed');
    expect(send).toHaveBeenCalledWith({ accountIndex: 77, ...sent });
  });

  it.each<[string, Partial<SecureWithdrawDeps>, { assetIndex: number; amount: string; chainId: number }, string]>([
    ['another chain', {}, { assetIndex: 3, amount: '5', chainId: 42161 }, 'Unexpected withdrawal chain'],
    ['the L1 chain not known yet', { l1ChainId: null }, { assetIndex: 3, amount: '5', chainId: L1 }, 'Unexpected withdrawal chain'],
    ['assets not loaded', { assets: {} }, { assetIndex: 3, amount: '5', chainId: L1 }, 'Asset meta is not available'],
    ['an unknown asset', {}, { assetIndex: 99, amount: '5', chainId: L1 }, 'Unknown withdrawal asset index'],
    ['the excluded asset', {}, { assetIndex: 42, amount: '5', chainId: L1 }, 'Unknown withdrawal asset index'],
    ['zero', {}, { assetIndex: 3, amount: '0', chainId: L1 }, 'Invalid withdrawal amount'],
    ['less than one unit of the asset', {}, { assetIndex: 3, amount: '0.0000004', chainId: L1 }, 'Invalid withdrawal amount'],
    ['a negative amount', {}, { assetIndex: 3, amount: '-1', chainId: L1 }, 'Invalid withdrawal amount'],
    ['no number', {}, { assetIndex: 3, amount: 'abc', chainId: L1 }, 'Invalid withdrawal amount'],
  ])('refuses %s before anything is signed', async (_, change, args, message) => {
    const { send, deps: d } = deps(change);
    await expect(checkoutSecureWithdraw(d, args)).rejects.toThrow(message);
    expect(send).not.toHaveBeenCalled();
  });
});

describe('the kit withdrawal', () => {
  const input = (over: Partial<CheckoutWithdrawalInput> = {}) => {
    const order: string[] = [];
    const capture = vi.fn();
    const base: CheckoutWithdrawalInput = {
      walletAddress: '0xwallet',
      title: 'Withdraw funds',
      wendmark: false,
      assets: ASSETS,
      unified: false,
      usdcAssetBalance: 0,
      perpsTransferable: 10,
      spotTransferable: {},
      transfers: {
        transfer: async () => {
          order.push('transfer');
          return [null, '', 'Failed to sign message'];
        },
      },
      secure: {
        accountIndex: 5,
        l1ChainId: L1,
        assets: BY_ID,
        unified: false,
        send: async () => {
          order.push('send');
          return { hash: '0x1' };
        },
      },
      stopStrategies: async () => {
        order.push('stop');
      },
      guard: async (action) => {
        order.push('guard');
        return action();
      },
      capture,
      ...over,
    };
    return { withdrawal: checkoutWithdrawal(base), order, capture };
  };

  it('runs every transfer and withdrawal the kit asks for after the strategy stop', async () => {
    const { withdrawal, order } = input();
    expect(await withdrawal.transfers.transfer({ toAccountIndex: 9, assetIndex: 3, fromRouteType: 0, toRouteType: 0, amount: 1, usdcFee: 0 })).toEqual([null, '', 'Failed to sign message']);
    expect(await withdrawal.secureWithdraw({ assetIndex: 3, amount: '2', chainId: L1 })).toBe('0x1');
    await withdrawal.beforeSign();
    expect(order).toEqual(['guard', 'transfer', 'guard', 'send', 'stop']);
    expect(withdrawal.minSecureWithdrawal).toEqual({ USDC: '1', ETH: '0.005' });
  });

  it('reports a refused secure withdrawal under its own source and hands the refusal back to the kit', async () => {
    const { withdrawal, capture } = input();
    await expect(withdrawal.secureWithdraw({ assetIndex: 3, amount: '2', chainId: 1 })).rejects.toThrow('Unexpected withdrawal chain');
    expect(capture).toHaveBeenCalledWith(expect.objectContaining({ message: 'Unexpected withdrawal chain' }), { tags: { source: 'funkit-withdraw' } });
  });
});

describe('starting the kit withdrawal', () => {
  const start = async (prepare: (kit: ReturnType<typeof createFakeCheckoutKit>) => void) => {
    const kit = createFakeCheckoutKit();
    prepare(kit);
    const opened: boolean[] = [];
    const own = vi.fn();
    const capture = vi.fn();
    const withdrawal: CheckoutWithdrawal = {
      walletAddress: '0xwallet',
      title: 'Withdraw funds',
      minSecureWithdrawal: {},
      sourceBalances: {},
      sourceTokens: [],
      transfers: { transfer: async () => [null, '', 'unused'] },
      secureWithdraw: async () => '0x',
      beforeSign: async () => {},
    };
    await startCheckoutWithdrawal({ kit, config: checkoutConfig({ wendmark: false, apiKey: '', portfolioHref: '' }), withdrawal, setOpen: (o) => opened.push(o), openOwnDialog: own, capture });
    return { kit, opened, own, capture };
  };

  it('begins the withdrawal and leaves the own dialog shut', async () => {
    const { kit, opened, own } = await start(() => {});
    expect(kit.began.map((b) => b.kind)).toEqual(['withdrawal']);
    expect(opened).toEqual([true]);
    expect(own).not.toHaveBeenCalled();
  });

  it.each<CheckoutBlock>(['fullGeoblock', 'semiGeoblock', 'unloggedin'])('a kit blocked as %s is closed and the own dialog opens', async (reason) => {
    const { kit, opened, own, capture } = await start((k) => {
      k.blockNext = reason;
    });
    expect(kit.closed).toBe(1);
    expect(opened).toEqual([true, false]);
    expect(own).toHaveBeenCalledTimes(1);
    expect(capture).not.toHaveBeenCalled();
  });

  it('a kit that fails to begin is reported and the own dialog opens', async () => {
    const { own, opened, capture } = await start((k) => {
      k.failNext = new Error('kit down');
    });
    expect(capture).toHaveBeenCalledWith(expect.objectContaining({ message: 'kit down' }), { tags: { source: 'funkit-withdraw' } });
    expect(opened).toEqual([true, false]);
    expect(own).toHaveBeenCalledTimes(1);
  });
});
