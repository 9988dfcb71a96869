import { describe, expect, it } from 'vitest';
import {
  acceptsInput,
  callErrorText,
  checkCall,
  CUSTOM_TOKEN,
  defaultValues,
  errorName,
  formatResult,
  gatewayFunctions,
  NOT_PERMITTED,
  toUnits,
  visibleArgs,
  visibleFunctions,
  type CheckContext,
} from './gateway_model';
import { ROLLUP_READS } from './abis';

const WALLET = '0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed';
const OTHER = '0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359';
const USDC_1 = '0x476323aaA16C543CA18A9e39EbcA46761CE938eC';

const context = (over: Partial<CheckContext> = {}): CheckContext => ({
  wallet: WALLET,
  accountIndex: 7,
  wendmark: false,
  markets: { 0: { price_decimals: 2, size_decimals: 4 }, 2048: { price_decimals: 4, size_decimals: 2 } },
  assets: { 1: { symbol: 'ETH', l1_decimals: 18, size_decimals: 8 }, 3: { symbol: 'USDC', l1_decimals: 6, size_decimals: 6 } },
  rescueTokens: { 1: [{ symbol: 'USDC', address: USDC_1 }] },
  ...over,
});

describe('the function list', () => {
  it('lists eight writes and every rollup read plus the two fixed indexes, the pending balance and the address look-up', () => {
    const all = gatewayFunctions(false);
    expect(visibleFunctions(all, 'write', '').map((f) => f.name)).toEqual([
      'rescueTokens',
      'burnShares',
      'cancelAllOrders',
      'changePubKey',
      'createOrder',
      'deposit',
      'withdraw',
      'withdrawPendingBalance',
    ]);
    const reads = visibleFunctions(all, 'read', '').map((f) => f.name);
    expect(reads).toHaveLength(ROLLUP_READS.length + 4);
    expect(reads).toEqual(expect.arrayContaining(['USDC_ASSET_INDEX', 'TREASURY_ACCOUNT_INDEX', 'INSURANCE_FUND_OPERATOR_ACCOUNT_INDEX', 'addressToAccountIndex', 'getPendingBalance']));
  });

  it.each([
    ['read', 'usdc', ['USDC_ASSET_INDEX']],
    ['read', '  getPendING ', ['getPendingBalance']],
    ['write', 'with', ['withdraw', 'withdrawPendingBalance']],
    ['write', 'nothing', []],
  ] as const)('the %s tab searched for "%s" shows %j', (tab, search, names) => {
    expect(visibleFunctions(gatewayFunctions(false), tab, search).map((f) => f.name)).toEqual(names);
  });

  it('leaves rescueTokens out of the wendmark edition', () => {
    expect(gatewayFunctions(true).map((f) => f.name)).not.toContain('rescueTokens');
    expect(checkCall('rescueTokens', { Chain: '1', Token: 'USDC', ZkquarvelRecipient: WALLET }, context({ wendmark: true }))).toEqual({ ok: false, error: 'Method rescueTokens not implemented' });
  });
});

describe('inputs and defaults', () => {
  it.each([
    ['decimal', '12.5', true],
    ['decimal', '.5', true],
    ['decimal', `1.${'9'.repeat(99)}`, true],
    ['decimal', `1.${'9'.repeat(100)}`, false],
    ['decimal', '1.2.3', false],
    ['decimal', '-1', false],
    ['decimal', '1e5', false],
    ['integer', '255', true],
    ['integer', '2.5', false],
    ['address', 'anything', true],
  ] as const)('a %s input takes "%s": %s', (kind, text, ok) => {
    expect(acceptsInput(kind, text)).toBe(ok);
  });

  it('fills the account, the wallet and the session slot where the card has them', () => {
    const c = { wallet: WALLET, accountIndex: 7, sessionSlot: 2 };
    expect(defaultValues('createOrder', c)).toEqual({ AccountIndex: '7' });
    expect(defaultValues('deposit', c)).toEqual({ To: WALLET });
    expect(defaultValues('withdrawPendingBalance', c)).toEqual({ Owner: WALLET });
    expect(defaultValues('changePubKey', c)).toEqual({ ApiKeyIndex: '2' });
    expect(defaultValues('withdraw', { ...c, accountIndex: null })).toEqual({});
  });

  it('hides the asset of a perps deposit or withdrawal and fixes it to USDC', () => {
    const deposit = gatewayFunctions(false).find((f) => f.name === 'deposit')!;
    expect(visibleArgs(deposit, { RouteType: '0' }).map((a) => a.name)).toEqual(['To', 'RouteType', 'Amount']);
    expect(visibleArgs(deposit, { RouteType: '1' }).map((a) => a.name)).toEqual(['To', 'RouteType', 'AssetIndex', 'Amount']);
    // an asset typed before choosing perps is not used
    const checked = checkCall('deposit', { To: WALLET, RouteType: '0', AssetIndex: '1', Amount: '25' }, context());
    expect(checked).toEqual({ ok: true, call: { fn: 'deposit', to: WALLET, route: 0, assetIndex: 3, symbol: 'USDC', amount: '25.000000' } });
  });
});

describe('checks before a call', () => {
  it.each<[string, string, Record<string, string>, Partial<CheckContext>, string]>([
    ['an empty address', 'addressToAccountIndex', {}, {}, 'Address is required'],
    ['a bad checksum', 'addressToAccountIndex', { Address: WALLET.replace('a', 'A') }, {}, 'Invalid Ethereum address format'],
    ['a short address', 'deposit', { To: '0x1234', RouteType: '0', Amount: '1' }, {}, 'Invalid Ethereum address format'],
    ['no amount', 'deposit', { To: WALLET, RouteType: '0' }, {}, 'Amount is required'],
    ['no route', 'deposit', { To: WALLET, Amount: '1' }, {}, 'Route Type is required'],
    ['a zero amount', 'deposit', { To: WALLET, RouteType: '1', AssetIndex: '1', Amount: '0.0' }, {}, 'Amount must be greater than 0'],
    ['more decimals than USDC has', 'deposit', { To: WALLET, RouteType: '0', Amount: '1.0000001' }, {}, 'Amount can have at most 6 decimals'],
    ['an unknown asset', 'withdraw', { AccountIndex: '7', RouteType: '1', AssetIndex: '9', BaseAmount: '1' }, {}, 'Asset with id 9 not found'],
    ['no market', 'createOrder', { AccountIndex: '7', BaseAmount: '1', Price: '1', IsAsk: '0', OrderType: '0' }, {}, 'Market index is required'],
    ['an unknown market', 'createOrder', { AccountIndex: '7', MarketIndex: '5', BaseAmount: '1', Price: '1', IsAsk: '0', OrderType: '0' }, {}, 'Unknown market index'],
    ['a price finer than the market', 'createOrder', { AccountIndex: '7', MarketIndex: '0', BaseAmount: '1', Price: '3000.125', IsAsk: '0', OrderType: '0' }, {}, 'Price can have at most 2 decimals'],
    ['a price beyond 32 bits', 'createOrder', { AccountIndex: '7', MarketIndex: '0', BaseAmount: '1', Price: '50000000', IsAsk: '0', OrderType: '0' }, {}, 'Price is too large'],
    ['no account for changePubKey', 'changePubKey', { ApiKeyIndex: '5' }, { accountIndex: null }, 'Account index not found. Please ensure you are logged in.'],
    ['key index 255', 'changePubKey', { ApiKeyIndex: '255' }, {}, 'API key index must be between 0 and 254.'],
    ['key index 157 in wendmark', 'changePubKey', { ApiKeyIndex: '157' }, { wendmark: true }, 'API key index 157 is reserved for Wendmark.'],
    ['no custom token', 'rescueTokens', { Chain: '1', Token: CUSTOM_TOKEN, ZkquarvelRecipient: WALLET }, {}, 'Custom token address is required'],
    ['a malformed custom token', 'rescueTokens', { Chain: '1', Token: CUSTOM_TOKEN, CustomToken: '0x12', ZkquarvelRecipient: WALLET }, {}, 'Invalid token address format (must be 0x followed by 40 hex characters)'],
    ['an unknown function', 'mint', {}, {}, 'Method mint not implemented'],
  ])('refuses %s', (_name, fn, values, over, error) => {
    expect(checkCall(fn, values, context(over))).toEqual({ ok: false, error });
  });

  it('takes key index 157 outside wendmark and 0 anywhere', () => {
    expect(checkCall('changePubKey', { ApiKeyIndex: '157' }, context())).toEqual({ ok: true, call: { fn: 'changePubKey', accountIndex: 7, apiKeyIndex: 157 } });
    expect(checkCall('changePubKey', { ApiKeyIndex: '0' }, context({ wendmark: true }))).toMatchObject({ ok: true });
  });

  it.each([
    ['0', '3000.5', '0.1', 300_050n, 1_000n],
    ['2048', '0.0001', '12.34', 1n, 1_234n],
    // 4.35 in doubles would lose a unit
    ['0', '4.35', '4.35', 435n, 43_500n],
  ])('converts a market-%s order at %s for %s into integers', (market, price, size, units, base) => {
    const checked = checkCall('createOrder', { AccountIndex: '7', MarketIndex: market, BaseAmount: size, Price: price, IsAsk: '1', OrderType: '0' }, context());
    expect(checked).toEqual({ ok: true, call: { fn: 'createOrder', accountIndex: 7, marketIndex: Number(market), baseAmount: base, price: units, isAsk: 1, orderType: 0 } });
  });

  it('checksums addresses and picks the listed token of the rescue chain or a custom one', () => {
    expect(checkCall('getPendingBalance', { Owner: WALLET.toLowerCase(), AssetIndex: '3' }, context())).toEqual({ ok: true, call: { fn: 'getPendingBalance', owner: WALLET, assetIndex: 3 } });
    expect(checkCall('rescueTokens', { Chain: '1', Token: 'USDC', ZkquarvelRecipient: OTHER }, context())).toEqual({ ok: true, call: { fn: 'rescueTokens', chainId: 1, token: USDC_1, recipient: OTHER } });
    expect(checkCall('rescueTokens', { Chain: '8453', Token: CUSTOM_TOKEN, CustomToken: OTHER.toLowerCase(), ZkquarvelRecipient: WALLET }, context())).toMatchObject({
      ok: true,
      call: { chainId: 8453, token: OTHER.toLowerCase() },
    });
  });

  it('passes the index of an indexed read and none to a constant', () => {
    expect(checkCall('storedBatchHashes', { Index: '4' }, context())).toEqual({ ok: true, call: { fn: 'read', name: 'storedBatchHashes', args: [4n] } });
    expect(checkCall('USDC_ASSET_INDEX', {}, context())).toEqual({ ok: true, call: { fn: 'read', name: 'USDC_ASSET_INDEX', args: [] } });
  });

  it('converts decimal amounts exactly', () => {
    expect(toUnits('0.000001', 6, 'Amount')).toBe(1n);
    expect(toUnits('123456789.123456789123456789', 18, 'Amount')).toBe(123_456_789_123_456_789_123_456_789n);
    expect(toUnits(`2.5${'0'.repeat(97)}`, 6, 'Amount')).toBe(2_500_000n);
    expect(() => toUnits('0.1234567', 6, 'Amount')).toThrow('Amount can have at most 6 decimals');
    expect(() => toUnits('.', 6, 'Amount')).toThrow('Amount is required');
  });
});

describe('errors and results', () => {
  const revert = Object.assign(new Error('The contract function "rescueTokens" reverted with the following reason:\nNot permitted'), {
    name: 'ContractFunctionExecutionError',
    shortMessage: 'The contract function "rescueTokens" reverted with the following reason:\nNot permitted',
    cause: { name: 'ContractFunctionRevertedError', reason: 'Not permitted' },
  });

  it('names the rescue refusal and keeps other texts', () => {
    expect(callErrorText('rescueTokens', revert)).toBe(NOT_PERMITTED);
    expect(callErrorText('withdraw', revert)).toBe(revert.shortMessage);
    expect(callErrorText('deposit', new Error('No wallet connected'))).toBe('No wallet connected');
    expect(errorName(revert)).toBe('ContractFunctionExecutionError');
    expect(errorName('text')).toBe('Error');
  });

  it.each<[unknown, string | null]>([
    [3n, '3'],
    [2n ** 128n - 1n, '340282366920938463463374607431768211455'],
    [false, 'false'],
    ['0xabc', '0xabc'],
    [{ transactionHash: '0x01', blockNumber: 12n }, '{\n  "transactionHash": "0x01",\n  "blockNumber": "12"\n}'],
    [undefined, null],
    ['', null],
  ])('shows %s as %j', (value, text) => {
    expect(formatResult(value)).toBe(text);
  });
});
