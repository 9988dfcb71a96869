import { describe, expect, it } from 'vitest';
import { checkoutDestinationOf, checkoutDestinations, displayStatuses, equityTone, liquidationRow, nextCursor, poolHoldingRow, shortHash, txLink, type LiquidationRecord, type RiskParams } from './model';

const claim = (amount: string, asset_id = 3) => ({ status: 'claimable', amount, asset_id });

describe('display statuses', () => {
  it.each([
    ['60 and 50 against 100: the second is over', [claim('60'), claim('50')], { 3: '100' }, ['claimable', 'refunded']],
    ['exactly the balance stays claimable', [claim('60'), claim('40')], { 3: '100' }, ['claimable', 'claimable']],
    ['zero amount', [claim('0')], { 3: '100' }, ['refunded']],
    ['sums per asset', [claim('60'), claim('60', 2)], { 3: '100', 2: '60' }, ['claimable', 'claimable']],
    ['no pending balance of the asset', [claim('1', 2)], { 3: '100' }, ['refunded']],
    ['other statuses pass through and add nothing', [{ status: 'completed', amount: '90', asset_id: 3 }, claim('100')], { 3: '100' }, ['completed', 'claimable']],
    ['decimals', [claim('0.1'), claim('0.2')], { 3: '0.3' }, ['claimable', 'claimable']],
    ['balances unknown', [claim('60'), claim('50')], null, ['claimable', 'claimable']],
  ])('%s', (_name, records, pending, statuses) => {
    expect(displayStatuses(records, pending, 'refunded')).toEqual(statuses);
  });

  it('withdrawals read completed instead', () => {
    expect(displayStatuses([claim('60'), claim('50')], { 3: '100' }, 'completed')).toEqual(['claimable', 'completed']);
  });
});

describe('paging', () => {
  const cursor = (index: number, index2: number) => btoa(JSON.stringify({ index, index2 }));
  it.each([
    ['{-1, -1} ends', cursor(-1, -1), [], true, undefined],
    ['{-1, 5} goes on', cursor(-1, 5), [], true, cursor(-1, 5)],
    ['an undecodable withdrawal cursor ends', 'not base64 json', [], true, undefined],
    ['empty ends', '', [], false, undefined],
    ['a repeated cursor ends', 'abc', [undefined, 'abc'], false, undefined],
    ['a new cursor goes on', 'abd', [undefined, 'abc'], false, 'abd'],
  ])('%s', (_name, c, seen, withdrawals, next) => {
    expect(nextCursor(c, seen, withdrawals)).toBe(next);
  });
});

describe('transaction links', () => {
  const hash = '0x' + 'ab'.repeat(32);
  const bases = { byChain: { 8453: 'https://base.scan' }, ethereum: 'https://eth.scan/', arbitrum: 'https://arb.scan' };
  it.each([
    ['secure withdrawal on Ethereum', { l1_tx_hash: hash, type: 'secure' }, null, { text: '0xabab...abab', href: `https://eth.scan/tx/${hash}` }],
    ['fast withdrawal on Arbitrum', { l1_tx_hash: hash, type: 'fast' }, null, { text: '0xabab...abab', href: `https://arb.scan/tx/${hash}` }],
    ['destination chain first', { l1_tx_hash: hash }, { chainId: 8453, txHash: hash }, { text: '0xabab...abab', href: `https://base.scan/tx/${hash}` }],
    ['checkout id: the exchange explorer', { l1_tx_hash: hash, id: 'x-fun' }, null, { text: '0xabab...abab', href: `/explorer/logs/${hash}` }],
    ['no hash', { l1_tx_hash: '' }, null, null],
    ['not a hex hash: text only', { l1_tx_hash: 'javascript:alert(1)//' + 'a'.repeat(10) }, null, { text: 'javasc...aaaa', href: null }],
  ])('%s', (_name, record, destination, link) => {
    expect(txLink(record, destination, bases)).toEqual(link);
  });

  it('a checkout withdrawal takes the destination of its completed, directly executed transfer by its first hash', () => {
    const first = '0x' + 'AB'.repeat(32);
    const last = '0x' + 'cd'.repeat(32);
    const transfer = { isWithdrawal: true, state: 'COMPLETED', directExecution: true, txHashes: [first, '0x01', last], destinationChainId: 8453 };
    const map = checkoutDestinations([
      transfer,
      { ...transfer, txHashes: ['0x' + '11'.repeat(32), '0x' + '11'.repeat(32)] }, // no second transaction
      { ...transfer, txHashes: ['0x' + '22'.repeat(32), last], state: 'PENDING' },
      { ...transfer, txHashes: ['0x' + '33'.repeat(32), last], directExecution: false },
      { ...transfer, txHashes: ['0x' + '44'.repeat(32), last], destinationChainId: '8453' },
      { ...transfer, txHashes: ['0x' + '55'.repeat(32), last], isWithdrawal: false },
    ]);
    expect([...map.keys()]).toEqual(['ab'.repeat(32)]);
    const destination = checkoutDestinationOf({ id: 'fun-7', l1_tx_hash: '0x' + 'ab'.repeat(32) }, map);
    expect(destination).toEqual({ chainId: 8453, txHash: last });
    expect(txLink({ id: 'fun-7', l1_tx_hash: first }, destination, bases)).toEqual({ text: '0xcdcd...cdcd', href: `https://base.scan/tx/${last}` });
    // an own withdrawal with the same hash takes nothing
    expect(checkoutDestinationOf({ id: 12, l1_tx_hash: first }, map)).toBeNull();
  });

  it('no configured explorer: the shortened hash alone', () => {
    expect(txLink({ l1_tx_hash: hash }, null, { byChain: {}, ethereum: null, arbitrum: null })).toEqual({ text: shortHash(hash), href: null });
  });
});

const risk = (market_id: number, imr = '0.000000', collateral = '0'): RiskParams => ({ market_id, total_account_value: '1000', initial_margin_req: imr, maintenance_margin_req: '5', collateral });

function liquidation(over: { sign?: number; isolated?: boolean; type?: string; size?: string } = {}): LiquidationRecord {
  return {
    id: 1,
    market_id: 0,
    type: over.type ?? 'partial',
    trade: { price: '2000.5', size: over.size ?? '0.3', taker_fee: '0.5' },
    info: {
      positions: [
        { market_id: 0, position: '1.0', sign: over.sign ?? -1 },
        { market_id: 1, position: '0', sign: 1 },
        { market_id: 2, position: '3', sign: 1 },
      ],
      risk_info_before: { cross_risk_parameters: risk(255), isolated_risk_parameters: over.isolated ? [risk(0, '10.000000', '50')] : [risk(0)] },
      risk_info_after: { cross_risk_parameters: risk(255), isolated_risk_parameters: over.isolated ? [risk(0, '8.000000', '40')] : [] },
      assets: [{ margin_balance: '10' }, { margin_balance: '0' }],
    },
    executed_at: 1,
  };
}

describe('liquidation rows', () => {
  it('a short cross position closes long ("Close Short", green); value, fee, counts', () => {
    const row = liquidationRow(liquidation(), false)!;
    expect(row).toMatchObject({ isLong: true, sideKey: 'close_short', isolated: false, typeKey: 'partial_liquidation_title', positionCount: 2, assetCount: 1 });
    expect(row.before.market_id).toBe(255);
    expect(row.value.toString()).toBe('600.15');
    expect(row.fee.toString()).toBe('3.00075');
  });

  it.each([
    ['long isolated perps', { sign: 1, isolated: true }, false, { isLong: false, sideKey: 'close_long', isolated: true }, '50'],
    ['isolated on spot uses cross', { sign: 1, isolated: true }, true, { isLong: false, sideKey: 'sell' }, '0'],
    ['deleverage is full', { type: 'deleverage' }, false, { typeKey: 'full_liquidation_title' }, '0'],
  ])('%s', (_name, over, spot, fields, collateral) => {
    const row = liquidationRow(liquidation(over), spot)!;
    expect(row).toMatchObject(fields);
    expect(row.before.collateral).toBe(collateral);
  });

  it('drops a zero trade size', () => {
    expect(liquidationRow(liquidation({ size: '0.000' }), false)).toBeNull();
  });

  it('values the pop-overs at the liquidation\'s own prices: a short gains below its entry, a position without a mark price has no value', () => {
    const base = liquidation({ isolated: true });
    const l: LiquidationRecord = {
      ...base,
      info: {
        ...base.info,
        positions: [
          { market_id: 0, position: '-2', sign: -1, symbol: 'ETH', avg_entry_price: '2100' },
          { market_id: 2, position: '3', sign: 1, symbol: 'SOL', avg_entry_price: '100' },
        ],
        mark_prices: { '0': '2000.5' },
        assets: [
          { asset_id: 3, symbol: 'USDC', margin_balance: '10' },
          { asset_id: 1, symbol: 'ETH', margin_balance: '0.5' },
          { asset_id: 2, symbol: 'QRV', margin_balance: '0' },
        ],
        asset_index_prices: { '3': '1.000000', '1': '2001' },
      },
    };
    const row = liquidationRow(l, false)!;
    const text = (d: { toString(): string } | null) => (d === null ? null : d.toString());
    expect(row.positions.map((p) => [p.symbol, p.isLong, text(p.size), text(p.value), text(p.unrealizedPnl), text(p.allocatedMargin)])).toEqual([
      ['ETH', false, '2', '4001', '199', '50'],
      ['SOL', true, '3', null, null, null],
    ]);
    expect(row.assets.map((a) => [a.symbol, text(a.balance), text(a.value)])).toEqual([
      ['USDC', '10', '10'],
      ['ETH', '0.5', '1000.5'],
    ]);
  });
});

describe('pool holdings', () => {
  const pool = (over: Partial<Parameters<typeof poolHoldingRow>[0]> = {}) => ({
    account_index: 9,
    name: '',
    total_asset_value: '900',
    total_spot_value: '100',
    total_shares: '400',
    account_share: { shares_amount: '100', principal_amount: '200' },
    assets: [{ asset_id: 2, balance: '5000' }],
    ...over,
  });
  it.each([
    ['public pool', pool(), null, null, { nameKey: 'unnamed_pool', equity: '250', deposit: '200', tone: 'up' }],
    ['protocol pool', pool({ total_asset_value: '500', total_spot_value: '0' }), null, 9, { nameKey: 'qlp', equity: '125', deposit: '200', tone: 'down' }],
    ['staking pool in QRV', pool({ account_share: { shares_amount: '100', principal_amount: '1250' } }), 9, null, { nameKey: 'unnamed_pool', equity: '1250', deposit: '1250', tone: null }],
    ['no share', pool({ account_share: undefined }), null, null, { nameKey: 'unnamed_pool', equity: null, deposit: null, tone: null }],
  ])('%s', (_name, p, staking, protocol, expected) => {
    const row = poolHoldingRow(p, staking, protocol);
    expect({ nameKey: row.nameKey, equity: row.equity?.toString() ?? null, deposit: row.deposit?.toString() ?? null, tone: equityTone(row) }).toEqual(expected);
  });
});
