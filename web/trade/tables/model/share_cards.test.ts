import { describe, expect, it } from 'vitest';
import { asset, spotMarket } from '../../../core/state/testing/fixtures';
import { USDC_ASSET_ID, type AssetBalanceRow } from '../../../core/state';
import { spotBalanceCard } from './share_cards';

const eth = asset(1, 'ETH', { display_size_decimals: 4 });
const ethUsdc = spotMarket(2048, 'ETH/USDC', 1, USDC_ASSET_ID);

function balanceRow(fields: Partial<AssetBalanceRow> = {}): AssetBalanceRow {
  return {
    asset: eth,
    market: ethUsdc as AssetBalanceRow['market'],
    totalBalance: 1.5,
    availableBalance: 1.5,
    marginBalance: 0,
    balance: 1.5,
    indexPrice: 3000,
    sizeUsd: 4500,
    avgEntryPrice: 2000,
    pnl: 1500,
    gainLossRatio: 0.5,
    accountAssetMarginMode: 'enabled',
    ...fields,
  };
}

describe('share cards of spot balances', () => {
  it('a balance with a PnL is a spot long at its average entry, priced at the index price', () => {
    expect(spotBalanceCard(balanceRow())).toEqual({
      marketId: 2048,
      isShort: false,
      isSpot: true,
      gainLossPercentage: '50%',
      pnl: 1500,
      entryPrice: 2000,
      markPrice: 3000,
      size: '1.5000',
    });
  });

  it('a loss without a known ratio or prices still opens, reading 0 % and no prices', () => {
    expect(spotBalanceCard(balanceRow({ pnl: -20, gainLossRatio: null, avgEntryPrice: null, indexPrice: null }))).toMatchObject({ pnl: -20, gainLossPercentage: '0%', entryPrice: '', markPrice: '' });
  });

  it.each([
    { name: 'USDC', row: balanceRow({ asset: asset(USDC_ASSET_ID, 'USDC') }) },
    { name: 'an asset without a spot market', row: balanceRow({ market: null }) },
    { name: 'an unknown PnL', row: balanceRow({ pnl: null }) },
    { name: 'a PnL that is not finite', row: balanceRow({ pnl: Number.NaN }) },
  ])('nothing to share: $name', ({ row }) => {
    expect(spotBalanceCard(row)).toBeNull();
  });
});
