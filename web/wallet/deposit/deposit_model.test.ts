import { describe, expect, it } from 'vitest';
import {
  amountProblem,
  acceptAmountInput,
  arrivalNotice,
  awaitingFunds,
  checkoutItem,
  connectedNetworkChoice,
  creationProbe,
  firstDeposit,
  depositLimits,
  depositTokens,
  integrationChoice,
  intentAmount,
  needsSponsorship,
  normaliseBridges,
  toBaseUnits,
  type BridgeRecord,
  type DepositAsset,
} from './deposit_model';
import { deriveAccountExistence } from '../account_model';

const asset = (symbol: string, id: number, margin = 'disabled', min = '1'): DepositAsset => ({ asset_id: id, symbol, l1_decimals: 6, min_transfer_amount: min, margin_mode: margin, l1_address: '0x' + '1'.repeat(40) });
const ASSETS = [asset('QRV', 2), asset('USDC', 3, 'enabled'), asset('ETH', 1, 'enabled'), asset('AAVE', 4), asset('SPY', 5), asset('LINK', 6, 'enabled')];

describe('integration choice', () => {
  const base = { kitAvailable: true, funFlowEnabled: false, remoteFunFlow: true, mainnetNonPexa: true, accountResolved: true, stored: undefined };
  it.each([
    ['all conditions met, nothing stored', {}, 'funkit', 'funkit'],
    ['stored classic', { stored: 'quarvel' }, 'funkit', 'quarvel'],
    ['stored junk', { stored: 'other' }, 'funkit', 'funkit'],
    ['the page flag instead of the remote setting', { remoteFunFlow: false, funFlowEnabled: true }, 'funkit', 'funkit'],
    ['neither flag', { remoteFunFlow: false }, 'quarvel', 'quarvel'],
    ['a test network or pexa', { mainnetNonPexa: false, stored: 'funkit' }, 'quarvel', 'quarvel'],
    ['account question open', { accountResolved: false }, 'quarvel', 'quarvel'],
    ['kit not built in (no key)', { kitAvailable: false, stored: 'funkit' }, 'quarvel', 'quarvel'],
  ])('%s', (_n, over, potential, selected) => {
    expect(integrationChoice({ ...base, ...over })).toEqual({ potentialIntegration: potential, selectedIntegration: selected });
  });
});

describe('token menu', () => {
  it('simple mode: USDC twice with its routes first, native ETH before the other spot tokens, funds hidden', () => {
    expect(depositTokens(ASSETS, { unified: false, wendmark: false }).map((t) => [t.label, t.route ?? '-', t.collateral])).toEqual([
      ['USDC (Perps)', 'Perps', false],
      ['USDC (Spot)', 'Spot', false],
      ['ETH', '-', false],
      ['AAVE', '-', false],
      ['LINK', '-', false],
      ['QRV', '-', false],
    ]);
  });
  it('unified mode: margin-enabled first with the collateral badge, USDC once', () => {
    expect(depositTokens(ASSETS, { unified: true, wendmark: false }).map((t) => [t.label, t.collateral])).toEqual([
      ['USDC', true],
      ['ETH', true],
      ['LINK', true],
      ['AAVE', false],
      ['QRV', false],
    ]);
  });
  it('the wendmark edition lists its funds', () => {
    expect(depositTokens(ASSETS, { unified: true, wendmark: true }).map((t) => t.name)).toContain('SPY');
  });
});

describe('network of a connected-wallet deposit', () => {
  const menu = [{ chainId: 1 }, { chainId: 42161 }, { chainId: 8453 }];
  it.each([
    ['the wallet already on another listed chain', { walletChain: 8453, asked: null }, 8453],
    ['a switch under way wins over the chain it leaves', { walletChain: 8453, asked: 42161 }, 42161],
    ['a wallet on a chain the menu leaves out (spot token, Solana)', { walletChain: 999, asked: null }, 1],
    ['no chain known yet', { walletChain: null, asked: null }, 1],
  ])('%s', (_n, o, chainId) => {
    expect(connectedNetworkChoice(menu, { ...o, l1: 1 })?.chainId).toBe(chainId);
  });
  it('a menu without the L1 falls back to its first entry', () => {
    expect(connectedNetworkChoice([{ chainId: 42161 }], { walletChain: 5, asked: null, l1: 1 })?.chainId).toBe(42161);
  });
});

describe('limits and amounts', () => {
  const token = { minDepositLimit: '10' };
  it.each([
    ['L1 deposit: the token minimum', { usingL1: true, token, wendmark: false }, '10', '1000000'],
    ['L1 deposit, unknown minimum', { usingL1: true, token: { minDepositLimit: '' }, wendmark: false }, '5', '1000000'],
    ['other chain', { usingL1: false, token, wendmark: false, fastBridgeLimit: '2500.5' }, '5', '2500.5'],
    ['wendmark', { usingL1: true, token, wendmark: true }, '1', '1000000'],
    ['gasless minimum above', { usingL1: true, token: { minDepositLimit: '0.5' }, wendmark: false, gaslessMinimum: '1' }, '1', '1000000'],
    ['gasless minimum below', { usingL1: true, token, wendmark: false, gaslessMinimum: '1' }, '10', '1000000'],
  ])('%s', (_n, o, min, max) => {
    const l = depositLimits(o);
    expect([l.minDepositLimit, l.maxDepositLimit]).toEqual([min, max]);
  });
  it('the limit is reached only above the maximum', () => {
    expect(depositLimits({ usingL1: false, token: null, wendmark: false, fastBridgeLimit: '100', amount: '100' }).depositLimitReached).toBe(false);
    expect(depositLimits({ usingL1: false, token: null, wendmark: false, fastBridgeLimit: '100', amount: '100.000001' }).depositLimitReached).toBe(true);
  });
  it.each([
    ['4.35', '4.35', '4.35', null],
    ['4.350001', '4.35', '1', 'insufficient_funds'],
    ['4.99', '100', '5', 'min_deposit_warning'],
    ['5', '100', '5', null],
    ['', '3', '5', 'min_deposit_warning'],
    ['', '100', '5', null],
  ])('amount %s against balance %s and minimum %s', (amount, balance, min, problem) => {
    expect(amountProblem(amount, balance, min)).toBe(problem);
  });
  it.each([
    ['1.234567', '1234567'],
    ['0.0000005', '1'],
    ['0.0000004', '0'],
    ['4.35', '4350000'],
    ['1000000', '1000000000000'],
  ])('intent amount of %s', (amount, text) => {
    expect(intentAmount(amount)).toBe(text);
  });
  it('base units floor what lies below the unit, exactly', () => {
    expect(toBaseUnits('4.35', 2)).toBe(435n);
    expect(toBaseUnits('0.123456789', 6)).toBe(123456n);
    expect(toBaseUnits('1.5', 18)).toBe(1_500_000_000_000_000_000n);
  });
  it.each([
    ['1.123456', '1.123456'],
    ['1.1234567', null],
    ['1,5', '1.5'],
    ['abc', null],
  ])('input %s', (text, kept) => {
    expect(acceptAmountInput(text, 6)).toBe(kept);
  });
});

describe('checkout item', () => {
  const base = { wallet: '0xabc', exchangeChain: '304', exchangeUsdc: '0xusdc', ethereumUsdc: '0xeth-usdc', unified: false };
  it('with an account: the exchange chain, the account as recipient, candidates in their own order', () => {
    const item = checkoutItem({ ...base, accountIndex: 1001 });
    expect([item.targetChain, item.targetAsset, item.recipient, item.routingId]).toEqual(['304', '0xusdc', '1001', 'QUARVEL_USDC_PERPS']);
    expect(item.candidates.slice(0, 4).map((c) => [c.title, c.routingId, c.badge ?? ''])).toEqual([
      ['USDC (Perps)', 'QUARVEL_USDC_PERPS', ''],
      ['USDC (Spot)', 'QUARVEL_USDC_SPOT', ''],
      ['ETH', 'QUARVEL_ETH_SPOT', ''],
      ['AAVE', 'QUARVEL_AAVE_SPOT_NEW_USER', ''],
    ]);
    expect(item.minUsdByRoutingId.QUARVEL_ETH_SPOT).toBe(5);
    expect(item.minUsdByRoutingId.QUARVEL_USDC_SPOT).toBe(2);
    expect(item.modalTitleByRoutingId.QUARVEL_LINK_SPOT_NEW_USER).toBe('Deposit LINK Spot');
  });
  it('without an account: chain 1 to the wallet, new-user ids, collateral first with its badge', () => {
    const item = checkoutItem({ ...base, accountIndex: null });
    expect([item.targetChain, item.targetAsset, item.recipient, item.routingId]).toEqual(['1', '0xeth-usdc', '0xabc', 'QUARVEL_USDC_PERPS_NEW_USER']);
    expect(item.candidates.slice(0, 5).map((c) => [c.title, c.badge ?? ''])).toEqual([
      ['USDC (Perps)', 'Collateral'],
      ['USDC (Spot)', 'Collateral'],
      ['ETH', 'Collateral'],
      ['XAUT', 'Collateral'],
      ['AAVE', ''],
    ]);
    expect(item.modalTitleByRoutingId.QUARVEL_USDC_SPOT_NEW_USER).toBe('Deposit USDC Spot');
  });
});

describe('bridge records', () => {
  const rec = (o: Partial<BridgeRecord>): BridgeRecord => ({ id: 1, source: 'arbitrum', source_chain_id: 42161, intent_address: '0xi', is_external_deposit: false, amount: '0', status: 'pending', description: '', created_at: 1, updated_at: 1, ...o });
  it('a Solana intent address that received two equal amounts shows once (the newest); other chains keep every record', () => {
    const out = normaliseBridges([
      rec({ id: 1, source_chain_id: 101, amount: '10', status: 'completed', updated_at: 5 }),
      rec({ id: 2, source_chain_id: 101, amount: '10.0', status: 'completed', updated_at: 9 }),
      rec({ id: 3, source_chain_id: 101, amount: '20', status: 'completed', updated_at: 7 }),
      rec({ id: 4, amount: '10', status: 'completed', updated_at: 8 }),
      rec({ id: 5, amount: '10', status: 'completed', updated_at: 6 }),
    ]);
    expect(out.map((r) => r.id)).toEqual([2, 4, 3, 5]);
  });
  it('a pending record with funds shows bridging; a pending 0 stays waiting', () => {
    const [funded, empty] = normaliseBridges([rec({ id: 1, amount: '12', updated_at: 2 }), rec({ id: 2, amount: '0', updated_at: 1 })]);
    expect([funded!.status, funded!.description]).toEqual(['bridging', 'Deposit arrived to intent address']);
    expect(empty!.status).toBe('pending');
  });
  it.each([
    ['external, still pending', { is_external_deposit: true, amount: '50' }, false, true],
    ['own, amount below the minimum', { amount: '4.99', status: 'bridging' }, false, true],
    ['own, enough', { amount: '5', status: 'bridging' }, false, false],
    ['wendmark minimum 1', { amount: '1', status: 'bridging' }, true, false],
    ['no intent address', { intent_address: '', is_external_deposit: true }, false, false],
  ])('awaiting funds: %s', (_n, o, wendmark, awaiting) => {
    expect(awaitingFunds(rec(o), wendmark)).toBe(awaiting);
  });
});

describe('first deposit of a wallet without an account', () => {
  const rec = (status: string) => ({ status });
  // the newest record decides; the probe is the awaited L1 deposit; existence follows for an HTTP 400 account list
  it.each([
    ['bridge list still loading', null, 'none', 'loading', false, 'Deciding'],
    ['no records and nothing awaited', [], 'none', 'none', false, 'ShouldDeposit'],
    ['newest pending (an intent address without funds yet)', [rec('pending'), rec('completed')], 'none', 'pending', false, 'DepositInProgress'],
    ['newest bridging', [rec('bridging')], 'none', 'pending', true, 'DepositInProgress'],
    ['newest completed', [rec('completed'), rec('pending')], 'none', 'completed', true, 'Creating'],
    ['an L1 deposit awaited, bridges not read yet', null, 'creating', 'completed', false, 'Creating'],
    ['an L1 deposit awaited, no records', [], 'creating', 'completed', false, 'Creating'],
    ['the awaited L1 deposit taken: wait for the account', [], 'completed', 'none', true, 'ShouldDeposit'],
    ['newest in a state of its own', [rec('failed')], 'none', 'unknown', false, 'Deciding'],
  ] as const)('%s', (_n, bridges, probe, status, shouldCreateAccount, existence) => {
    const got = firstDeposit({ integration: 'quarvel', bridges, probe, checkout: { pending: true, completed: true } });
    expect(got).toEqual({ status, shouldCreateAccount });
    const base = { l1Initialized: true, l1Address: '0xabc', list: { status: 'error', httpStatus: 400 } as const, accountIndex: 0, supportSession: false, registered: null };
    expect(deriveAccountExistence({ ...base, firstDeposit: got.status })).toBe(existence);
  });

  it.each([
    ['not read yet', null, 'loading', false],
    ['one on its way', { pending: true, completed: false }, 'pending', false],
    ['one on its way after one arrived', { pending: true, completed: true }, 'pending', true],
    ['one arrived', { pending: false, completed: true }, 'completed', true],
    ['none', { pending: false, completed: false }, 'none', false],
  ] as const)('the checkout kit decides: %s', (_n, checkout, status, shouldCreateAccount) => {
    // the own bridge's records do not count while the kit is the integration
    expect(firstDeposit({ integration: 'funkit', bridges: [rec('completed')], probe: 'creating', checkout })).toEqual({ status, shouldCreateAccount });
  });

  it('the probe reports creating while the record is stored and completed only once a record seen is gone', () => {
    let seen = false;
    const reports = [false, true, true, false, false].map((stored) => {
      const r = creationProbe(stored, seen);
      seen ||= stored;
      return r;
    });
    expect(reports).toEqual(['none', 'creating', 'creating', 'completed', 'completed']);
  });
});

describe('arrival notices', () => {
  const now = 1_800_000_000;
  const done = (createdAt: number): BridgeRecord => ({ id: 1, source: 'a', source_chain_id: 42161, intent_address: '', is_external_deposit: false, amount: '10', status: 'completed', description: '', created_at: createdAt, updated_at: createdAt });
  it.each([
    ['fresh completed deposit', done(now - 60), null, 'Exists', { kind: 'arrived', store: String(now - 60) }],
    ['already announced', done(now - 60), String(now - 60), 'Exists', { kind: 'none' }],
    ['older than 2 days', done(now - 2 * 86400 - 1), 'old', 'Exists', { kind: 'none' }],
    ['exactly 2 days', done(now - 2 * 86400), null, 'Exists', { kind: 'arrived', store: String(now - 2 * 86400) }],
    ['no account yet', done(now - 60), null, 'ShouldDeposit', { kind: 'none' }],
    ['account being created', done(now - 60), null, 'Creating', { kind: 'creating' }],
    ['not completed', { ...done(now), status: 'bridging' }, null, 'Exists', { kind: 'none' }],
  ])('%s', (_n, newest, last, existence, notice) => {
    expect(arrivalNotice({ newest, lastDeposit: last, existence, nowSec: now })).toEqual(notice);
  });
});

describe('gasless sponsorship', () => {
  const gasPrice = 2_000_000_000n;
  const bound = 300_000n * gasPrice * 3n;
  it.each([
    ['just below the bound', false, bound - 1n, true],
    ['at the bound', false, bound, false],
    ['a contract wallet with nothing', true, 0n, false],
  ])('%s', (_n, hasCode, balance, needed) => {
    expect(needsSponsorship({ hasCode, balance, gasPrice })).toBe(needed);
  });
});
