import { describe, expect, it } from 'vitest';
import {
  accountPath,
  batchStatusRank,
  blockPageState,
  blockPath,
  fieldLabelKey,
  fieldValue,
  fundingRateText,
  openInterestAmount,
  poolCounterpartKey,
  scaledAmountText,
  showsAccountName,
  usdcAmountText,
  FILTER_TYPES,
  l1TxLink,
  logPath,
  orderedFields,
  pubdataMember,
  parseLogTypes,
  progressSteps,
  queriedTypes,
  resolveSearchText,
  searchDestination,
  shortHash,
  statusHash,
  knownLogs,
  logsTableHeight,
  parseAccountKey,
  pickWalletAccount,
  relativeTimeText,
  spotAssetRows,
  statusTint,
  stepDelayMs,
  symbolRank,
  totalText,
  transferDirection,
  transferSender,
} from './explorer_rules';
import { readExplorerLog } from '../../services/explorer';
import { pubdataTypeText } from './parts';

const HASH = '0x' + 'ab'.repeat(32);

describe('statuses and progress', () => {
  it.each([
    [undefined, 0, ['spinning', 'open', 'open']],
    ['committed', 1, ['reached', 'spinning', 'open']],
    ['verified', 2, ['reached', 'reached', 'spinning']],
    ['nothing_to_execute', 3, ['reached', 'reached', 'still']],
    ['executed', 4, ['reached', 'reached', 'reached']],
    ['bogus', 0, ['spinning', 'open', 'open']],
  ])('%s: rank %i, steps %j', (status, rank, steps) => {
    expect(batchStatusRank(status)).toBe(rank);
    expect(progressSteps(status)).toEqual(steps);
  });

  it('status hashes and L1 links: off without a base, never for a malformed hash', () => {
    const d = { commit_tx_hash: HASH, verify_tx_hash: '0x' + 'cd'.repeat(32), execute_tx_hash: '0x' + 'ef'.repeat(32) };
    expect(statusHash(d, 'committed')).toBe(HASH);
    expect(statusHash(d, 'nothing_to_execute')).toBe(d.verify_tx_hash);
    expect(statusHash(d, 'executed')).toBe(d.execute_tx_hash);
    expect(l1TxLink('', HASH)).toBeNull();
    expect(l1TxLink('https://l1.example/', HASH)).toBe(`https://l1.example/tx/${HASH}`);
    expect(l1TxLink('https://l1.example', '0x12/../../x')).toBeNull();
  });

  it('short hashes and validated paths', () => {
    expect(shortHash(HASH)).toBe('0xababab…abab');
    expect([blockPath(12), blockPath('1e3'), blockPath('../x'), logPath('ab'.repeat(32)), logPath('x/../y'), accountPath('0x' + '1'.repeat(40)), accountPath('***')]).toEqual([
      '/explorer/blocks/12',
      null,
      null,
      `/explorer/logs/${'ab'.repeat(32)}`,
      null,
      `/explorer/accounts/0x${'1'.repeat(40)}`,
      null,
    ]);
  });
});

describe('block page state', () => {
  it.each([
    [100, null, 'error', 'loading'],
    [100, 50, 'success', 'ok'],
    [550, 50, 'error', 'indexing'],
    [2_050, 50, 'error', 'not_found'],
    [1_049, 50, 'error', 'indexing'],
    [1_050, 50, 'error', 'not_found'],
    [-1, 50, 'success', 'not_found'],
  ] as const)('block %i at height %s, query %s -> %s', (n, height, query, want) => {
    expect(blockPageState(n, height, query)).toBe(want);
  });
});

describe('log fields', () => {
  it('orders by rank, then by place; drops nulls', () => {
    const trade = { trade_type: 0, taker_fee: 2500, fee_account_index: 675395, price: '1', size: '2', market_index: 0, maker_account_index: 7, is_taker_ask: 1, taker_account_index: 8, maker_fee: null };
    expect(orderedFields(trade).map(([k]) => k)).toEqual(['market_index', 'size', 'price', 'maker_account_index', 'taker_account_index', 'taker_fee', 'fee_account_index', 'trade_type', 'is_taker_ask']);
  });

  it.each([
    ['taker_fee', 2500, { kind: 'percent', text: '0.25%' }],
    ['liquidation_fee', '35', { kind: 'percent', text: '0.0035%' }],
    ['fee_account_index', 675395, { kind: 'fee_collector' }],
    ['fee_account_index', 0, { kind: 'fee_collector' }],
    ['fee_account_index', 12, { kind: 'account', text: '12', path: '/explorer/accounts/12' }],
    ['from_account_index', '***', { kind: 'masked', text: '***' }],
    ['l1_address', '0x12***ab', { kind: 'masked', text: '0x12***ab' }],
    ['operator_fee_share_amount', '2500', { kind: 'raw', text: '2500' }],
    ['usdc_amount', '1.5', { kind: 'usdc', value: '1.5' }],
    ['is_taker_ask', 0, { kind: 'yes_no', value: false }],
    ['market_index', 3, { kind: 'market', marketIndex: 3 }],
    ['settlement_price', '42', { kind: 'raw', text: '42' }],
  ])('%s = %j', (name, value, want) => {
    expect(fieldValue(name, value)).toEqual(want);
  });

  it.each([
    ['from_account_index', {}, 'from'],
    ['usdc_amount', { partnerChain: true }, 'usdg_amount'],
    ['account_index', {}, 'account_index_raw'],
    ['account_index', { forcedBurn: true }, 'depositor_index'],
    ['subAccount_index', {}, 'sub_account_index'],
  ])('label of %s %j is %s', (name, options, key) => {
    expect(fieldLabelKey(name, options)).toBe(key);
  });
});

describe('account logs filter', () => {
  it('lists no V2 variant and no spot liquidation; unknown values are dropped; a type also asks its V2 variant', () => {
    expect(FILTER_TYPES).not.toContain('L2TransferV2');
    expect(FILTER_TYPES).not.toContain('InternalLiquidateSpot');
    expect(parseLogTypes(null)).toBeNull();
    expect(parseLogTypes('Bogus,<x>')).toBeNull();
    expect(parseLogTypes('L2Transfer,Bogus,Trade,L2Transfer')).toEqual(['L2Transfer', 'Trade']);
    expect(queriedTypes(['L2Transfer', 'Trade'])).toEqual(['L2Transfer', 'L2TransferV2', 'Trade']);
    expect(queriedTypes(null)).toBeUndefined();
  });
});

describe('search', () => {
  // the EIP-55 example address
  const lower = '0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed';
  const checksummed = '0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed';
  it('checksums addresses, resolves ".eth" names and falls back to the typed text', async () => {
    const ens = async (name: string) => (name === 'known.eth' ? lower : null);
    expect(await resolveSearchText(`  ${lower} `, ens)).toBe(checksummed);
    expect(await resolveSearchText('known.eth', ens)).toBe(checksummed);
    expect(await resolveSearchText('unknown.eth', ens)).toBe('unknown.eth');
    expect(await resolveSearchText('broken.eth', async () => Promise.reject(new Error('down')))).toBe('broken.eth');
    expect(await resolveSearchText('1234', ens)).toBe('1234');
  });

  it('goes straight to a single result only', () => {
    expect(searchDestination([{ type: 'block', block: { block_number: 42 } as never }], '42')).toBe('/explorer/blocks/42');
    expect(searchDestination([{ type: 'batch', batch: { batch_number: 7 } as never }], '7')).toBe('/explorer/batches/7');
    expect(searchDestination([{ type: 'log', log: { hash: 'ab'.repeat(32) } as never }], 'x')).toBe(`/explorer/logs/${'ab'.repeat(32)}`);
    expect(searchDestination([{ type: 'block', block: { block_number: 42 } as never }], lower)).toBe(`/explorer/accounts/${lower}`);
    expect(searchDestination([{ type: 'block' }, { type: 'batch' }], '1')).toBeNull();
  });
});

describe('shared formats', () => {
  it.each([
    [30_000, 'in 30 seconds'],
    [-1_000, '1 second ago'],
    [0, 'now'],
    [-89_000, '1 minute ago'],
    [-91_000, '2 minutes ago'],
    [-3_599_000, '60 minutes ago'],
    [-5_400_000, '2 hours ago'],
    [-86_400_000, 'yesterday'],
    [-3 * 86_400_000, '3 days ago'],
  ])('%i ms reads "%s"', (delta, text) => {
    expect(relativeTimeText(1_000_000_000 + delta, 1_000_000_000, 'en')).toBe(text);
  });

  it('an unknown language falls back to English; totals read "—" while missing', () => {
    expect(relativeTimeText(0, 120_000, 'not a language!')).toBe('2 minutes ago');
    expect([totalText(1234567), totalText(undefined), totalText(Number.NaN)]).toEqual(['1,234,567', '—', '—']);
  });

  it('tints, step delays and the logs table height', () => {
    expect(['committed', 'verified', 'executed', 'nothing_to_execute', undefined].map(statusTint)).toEqual(['warn', 'warn', 'up', 'up', 'plain']);
    expect([0, 1, 2].map((i) => stepDelayMs(i, false))).toEqual([160, 440, 720]);
    expect(stepDelayMs(2, true)).toBe(0);
    expect([0, 3, 20, 35].map(logsTableHeight)).toEqual([36, 168, 916, 916]);
  });
});

describe('logs', () => {
  const trade = (market: number) => ({ pubdata_type: 'Trade', pubdata: { trade_pubdata: { market_index: market, price: '1' } } });
  const transfer = (from: unknown, to: unknown, type = 'L2TransferV2') => ({ pubdata_type: type, pubdata: { l2_transfer_pubdata_v2: { from_account_index: from, to_account_index: to } } });

  it('keeps logs of listed markets and logs naming no market', () => {
    const logs = [trade(0), trade(77), transfer(1, 2), { pubdata_type: 'Empty', pubdata: {} }];
    expect(knownLogs(logs, new Set([0]))).toEqual([logs[0], logs[2], logs[3]]);
  });

  it.each([
    [transfer(7, 9), 7, 'outgoing'],
    [transfer(7, 9), 9, 'incoming'],
    [transfer('7', '7'), 7, 'outgoing'],
    [transfer(7, 9), 5, null],
    [transfer('***', 9, 'L2Transfer'), 9, 'incoming'],
    [trade(0), 7, null],
    [transfer(7, 9), null, null],
  ])('direction of %j for %s: %s', (log, account, want) => {
    expect(transferDirection(log, account)).toBe(want);
  });

  it('reads the sender of transfers only', () => {
    expect([transferSender(transfer(3, 9)), transferSender(transfer('***', 9)), transferSender(trade(0))]).toEqual(['3', '***', null]);
  });
});

describe('markets search and the account page', () => {
  it.each([
    ['ETH', 'eth', 0],
    ['ETHFI', 'eth', 1],
    ['WETH', 'ETH', 2],
    ['BTC', 'eth', null],
    ['BTC', '  ', 0],
  ])('%s for "%s" ranks %s', (symbol, query, rank) => {
    expect(symbolRank(symbol, query)).toBe(rank);
  });

  it('reads the key as an address or an index; anything else is no key', () => {
    const a = '0x' + 'aB'.repeat(20);
    expect(parseAccountKey(a)).toEqual({ kind: 'address', value: a });
    expect(parseAccountKey('281474976710655')).toEqual({ kind: 'index', value: 281474976710655 });
    for (const bad of [undefined, '', '0x12', '1e3', '-1', '../x', '9'.repeat(19)]) expect(parseAccountKey(bad)).toBeNull();
    expect(pickWalletAccount([{ account_type: 1, i: 1 }, { account_type: 0, i: 2 }])).toEqual({ account_type: 0, i: 2 });
    expect(pickWalletAccount([{ account_type: 2, i: 3 }])).toEqual({ account_type: 2, i: 3 });
  });

  it('spot rows: margin added outside USDC, available never below 0, USDC left out in unified mode, empty rows hidden', () => {
    const assets = [
      { asset_id: 3, symbol: 'USDC', balance: '100.5', locked_balance: '0.5', margin_balance: '999' },
      { asset_id: 1, symbol: 'ETH', balance: '0.1', locked_balance: '0.3', margin_balance: '0.05' },
      { asset_id: 2, symbol: 'QRV', balance: '0', locked_balance: '0', margin_balance: '0' },
      { asset_id: 4, symbol: 'BAD', balance: 'x', locked_balance: '1' },
    ];
    expect(spotAssetRows(assets, false)).toEqual([
      { assetId: 3, symbol: 'USDC', balance: '100.5', locked: '0.5', available: '100' },
      { assetId: 1, symbol: 'ETH', balance: '0.15', locked: '0.3', available: '0' },
      { assetId: 4, symbol: 'BAD', balance: '0', locked: '1', available: '0' },
    ]);
    expect(spotAssetRows(assets, true).map((r) => r.symbol)).toEqual(['ETH', 'BAD']);
  });
});

describe('amounts and names on the log page', () => {
  it.each([
    // USDC arrives in integer units of 10^-6
    ['12000000', '12.00'],
    ['1234567890', '1,234.56789'],
    ['12', '0.000012'],
    [5_000_000, '5.00'],
    ['-2500000', '-2.50'],
    ['1.5', null], // not the wire's integer units: shown as it came
    ['***', null],
    ['', null],
  ])('USDC %j reads %s', (value, text) => {
    expect(usdcAmountText(value)).toBe(text);
  });

  it('an asset amount is floored to the display digits, never rounded up, and exact beyond doubles', () => {
    expect(scaledAmountText('1999999', 6, 2, 2)).toBe('1.99');
    expect(scaledAmountText('123456789012345678901', 18, 4, 4)).toBe('123.4567');
    expect(scaledAmountText('5', 0, 0, 0)).toBe('5');
  });

  it.each([
    ['0.0001', { text: '0.0001%', up: true }],
    ['0', { text: '0.0000%', up: true }],
    ['-0.00125', { text: '-0.0013%', up: false }],
    ['0.012', { text: '0.0120%', up: true }],
    ['abc', null],
    [undefined, null],
  ])('funding rate %j (a percentage on the wire) reads %j', (value, want) => {
    expect(fundingRateText(value)).toEqual(want);
  });

  it('open interest is read in base units', () => {
    expect(openInterestAmount('1234.5')).toBe(1234.5);
    expect(openInterestAmount('n/a')).toBeNull();
  });

  it.each([
    ['L2MintShares', 'to_account_index', 'public_pool'],
    ['L2CreatePublicPool', 'to_account_index', 'public_pool'],
    ['L2BurnShares', 'from_account_index', 'public_pool'],
    ['L2ForceBurnShares', 'from_account_index', 'public_pool'],
    ['L2CreateStakingPool', 'to_account_index', 'staking_pool'],
    ['L2StakeAssets', 'to_account_index', 'staking_pool'],
    ['L2UnstakeAssets', 'from_account_index', 'staking_pool'],
    // the other side of each is the user, not the pool
    ['L2MintShares', 'from_account_index', null],
    ['L2BurnShares', 'to_account_index', null],
    ['L2UnstakeAssets', 'to_account_index', null],
    ['L2Transfer', 'to_account_index', null],
  ])('%s: %s is the counterpart %s', (txType, field, key) => {
    expect(poolCounterpartKey(txType, field)).toBe(key);
  });

  it('names go beside account indexes, not beside pool or sub-account indexes', () => {
    expect(['from_account_index', 'taker_account_index', 'fee_account_index', 'depositor_index'].every(showsAccountName)).toBe(true);
    expect(['public_pool_index', 'staking_pool_index', 'subAccount_index', 'l1_address', 'market_index'].some(showsAccountName)).toBe(false);
  });
});

describe('logs of sub-account and pool creation, share mints and burns, stakes and unstakes', () => {
  // the records as the exchange's explorer sends them, every field present
  const records: [string, string, Record<string, unknown>, string][] = [
    ['L2CreateSubAccount', 'l2_create_sub_account_pubdata', { account_index: 7, subAccount_index: 12 }, 'Create Sub Account'],
    ['L2CreatePublicPool', 'l2_create_public_pool_pubdata', { account_index: 7, public_pool_index: 40, initial_total_shares: 1_000_000, operator_fee: 100_000, min_operator_share_rate: 500 }, 'Create Public Pool'],
    ['L2MintShares', 'l2_mint_shares_pubdata', { account_index: 7, public_pool_index: 40, share_amount: 100_000, usdc_amount: '100000001' }, 'Mint Shares'],
    ['BurnedShares', 'burned_shares_pubdata', { account_index: 7, public_pool_index: 40, shares_to_burn: 50_000, shares_to_burn_usdc: '95000000', operator_fee_share_amount: 2_500 }, 'Burned Shares'],
    ['L2StakeAssets', 'l2_stake_assets_pubdata', { account_index: 7, staking_pool_index: 50, share_amount: 100_000, qrv_amount: '100.05' }, 'Stake Assets'],
    ['UnstakeAssets', 'unstake_assets_pubdata', { account_index: 7, staking_pool_index: 50, share_amount: 40_000, qrv_amount: '40.00' }, 'Unstake Assets'],
  ];
  const log = (type: string, key: string, fields: Record<string, unknown>) => ({ hash: '0x' + 'ab'.repeat(32), pubdata: { [key]: fields }, pubdata_type: type, time: '2026-12-16T06:00:00.000Z', tx_type: 'Empty' });

  it.each(records)('%s is read whole, named in the logs table and shown field by field', (type, key, fields, name) => {
    expect(readExplorerLog(log(type, key, fields)).pubdata).toEqual({ [key]: fields });
    expect(pubdataTypeText(type)).toBe(name);
    const shown = Object.fromEntries(orderedFields(pubdataMember(log(type, key, fields).pubdata)!.fields).map(([k, v]) => [k, fieldValue(k, v)]));
    expect(Object.keys(shown).sort()).toEqual(Object.keys(fields).sort());
    expect(shown.account_index).toEqual({ kind: 'account', text: '7', path: '/explorer/accounts/7' });
  });

  it.each([
    ['subAccount_index', 12, { kind: 'account', text: '12', path: '/explorer/accounts/12' }],
    ['public_pool_index', 40, { kind: 'account', text: '40', path: '/explorer/accounts/40' }],
    ['staking_pool_index', 50, { kind: 'account', text: '50', path: '/explorer/accounts/50' }],
    ['usdc_amount', '100000001', { kind: 'usdc', value: '100000001' }],
    ['shares_to_burn_usdc', '95000000', { kind: 'raw', text: '95000000' }],
    ['operator_fee', 100_000, { kind: 'percent', text: '10%' }],
    ['operator_fee_share_amount', 2_500, { kind: 'raw', text: '2500' }],
    ['shares_to_burn', 50_000, { kind: 'raw', text: '50000' }],
    ['qrv_amount', '100.05', { kind: 'raw', text: '100.05' }],
  ])('%s = %j', (name, value, want) => {
    expect(fieldValue(name, value)).toEqual(want);
  });

  it('the USDC of a mint is whole micro-USDC, shown through the shared USDC format', () => {
    expect(usdcAmountText('100000001')).toBe('100.000001');
    expect(usdcAmountText('100000000')).toBe('100.00');
    // a decimal text is not read as an amount (the page would show it unformatted)
    expect(usdcAmountText('100.000000')).toBeNull();
  });
});
