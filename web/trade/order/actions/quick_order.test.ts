import { describe, expect, it } from 'vitest';
import { limitPillSide, quickOrderOverride, quickSideLabelKey, quickSideState, type QuickSideJudgement } from './quick_order';

describe('quick-order pill', () => {
  it.each<[number, number | null, string]>([
    [101, 100, 'sell'],
    [100, 100, 'sell'],
    [99.99, 100, 'buy'],
  ])('a limit pill at %s with mid %s offers %s', (price, mid, side) => {
    expect(limitPillSide(price, mid)).toBe(side);
  });

  it('labels sides by market kind', () => {
    expect(['buy', 'sell'].map((s) => quickSideLabelKey('market', s as 'buy', false))).toEqual(['market_long', 'market_short']);
    expect(['buy', 'sell'].map((s) => quickSideLabelKey('limit', s as 'buy', true))).toEqual(['buy', 'sell']);
    expect(quickSideLabelKey('limit', 'sell', false)).toBe('sell_short');
  });

  it('judges a market side with ioc and a limit side with gtd', () => {
    expect(quickOrderOverride('market', 'buy', '2', 'base', '123')).toEqual({ orderType: 'market', pinnedInput: 'base', pinnedValueInputValue: '2', limitPriceInputValue: '', timeInForce: 'ioc', direction: 1 });
    expect(quickOrderOverride('limit', 'sell', '50', 'quote', '123')).toMatchObject({ limitPriceInputValue: '123', timeInForce: 'gtd', direction: 0 });
  });

  const fine: QuickSideJudgement = {
    size: 1,
    sizeError: null,
    notEnoughMargin: false,
    notEnoughLiquidity: false,
    veryHighSlippage: false,
    veryHighSpread: false,
    marketPriceProtection: false,
    limitPriceProtection: false,
    fairPriceMissing: false,
  };
  it.each<[string, Partial<QuickSideJudgement>, boolean, boolean, string | null, string[]]>([
    ['fine', {}, false, false, null, []],
    ['stale book', {}, true, true, null, []],
    ['no size', { size: 0 }, false, true, null, []],
    ['margin before size error in the tooltip', { notEnoughMargin: true, sizeError: { key: 'min_order_size_warning' } }, false, true, 'not_enough_margin', []],
    ['size error', { sizeError: { key: 'min_order_size_warning' } }, false, true, 'min_order_size_warning', []],
    ['thin book only explains', { notEnoughLiquidity: true }, false, false, 'not_enough_liquidity', []],
    ['warnings ask first', { veryHighSlippage: true, veryHighSpread: true, marketPriceProtection: true, fairPriceMissing: true }, false, false, null, ['high_slippage_warning', 'high_spread_warning', 'order_far_from_mark_price_warning', 'market_order_fair_price_unavailable_warning']],
  ])('%s', (_name, change, stale, disabled, tooltip, warnings) => {
    const state = quickSideState({ ...fine, ...change }, stale, false);
    expect(state.disabled).toBe(disabled);
    expect(state.tooltip?.key ?? null).toBe(tooltip);
    expect(state.warnings).toEqual(warnings);
  });

  it('says insufficient balance on spot', () => {
    expect(quickSideState({ ...fine, notEnoughMargin: true }, false, true).tooltip).toEqual({ key: 'insufficient_balance' });
  });
});
