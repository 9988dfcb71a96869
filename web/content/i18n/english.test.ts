// The built-in English as the page reads it: counts pick their plural form, the close-all dialog's
// sentences by filter and side, and one capitalisation across the position-side labels.
import i18next, { type TFunction } from 'i18next';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createTranslationEngine, type TranslationEngine } from './engine';

let engine: TranslationEngine;
let t: TFunction;
beforeAll(async () => {
  engine = createTranslationEngine({ serviceUrl: '', instance: i18next.createInstance(), search: () => '', storage: () => undefined });
  t = await engine.init();
});
afterAll(() => engine.dispose());

describe('English counts', () => {
  it.each([
    ['close_selected_positions', { count: 1 }, 'Close 1 position'],
    ['close_selected_positions', { count: 3 }, 'Close 3 positions'],
    ['close_selected_positions_title', { count: 1, market: ' ETH' }, 'Close 1 ETH position'],
    ['cancel_selected_orders', { count: 1 }, 'Cancel 1 order'],
    ['cancel_selected_orders', { count: 2 }, 'Cancel 2 orders'],
    ['margin_mode_blocked_position_and_orders', { count: 1, symbol: 'ETH' }, '<Close>Close</Close> your ETH position and <Cancel>cancel</Cancel> 1 open order to switch margin mode.'],
    ['margin_mode_blocked_position_and_orders', { count: 4, symbol: 'ETH' }, '<Close>Close</Close> your ETH position and <Cancel>cancel</Cancel> 4 open orders to switch margin mode.'],
    ['close_positions_open_orders', { count: 1 }, '1 open order'],
    ['close_positions_orders_kept', { count: 1 }, '1 position did not close in time; its orders and strategies were kept'],
    ['successfully_closed_count_positions', { count: 1 }, '1 position closed'],
    ['retry_failed_orders', { count: 1 }, 'Retry 1 failed order'],
    ['closing_in_seconds', { count: 1 }, 'Closing in 1 second'],
    ['duration_hours', { count: 1 }, '1 hour'],
    ['duration_hours', { count: 1.5 }, '1.5 hours'],
    ['guild_card_member_count', { count: 1 }, '1 member'],
    ['cancel_all_orders_description', { count: 1, activeOrderCount: 1 }, 'Cancel your 1 open order?'],
    ['cancel_all_orders_description', { count: 3, activeOrderCount: 3 }, 'Cancel all 3 open orders?'],
  ])('%s %j reads %j', (key, values, text) => {
    expect(t(key, values)).toBe(text);
  });
});

describe('the close-all dialog', () => {
  it.each([
    ['all_all', 'Close all positions with market orders.'],
    ['all_long', 'Close all long positions with market orders.'],
    ['profitable_short', 'Close all profitable short positions with market orders.'],
    ['lossMaking_all', 'Close all losing positions with market orders.'],
  ])('filter and side %s: %j', (context, text) => {
    expect(t('close_positions_description', { context })).toBe(text);
  });

  it.each([
    ['all', 'Unrealized PnL of all positions: $5.00'],
    ['lossMaking', 'Unrealized PnL of losing positions: $5.00'],
  ])('PnL line for %s: %j', (context, text) => {
    expect(t('close_all_positions_unrealized_pnl', { context, pnl: '$5.00' })).toBe(text);
  });
});

describe('position-side labels', () => {
  it('open and close, long and short, are capitalised alike', () => {
    const labels = ['open_long', 'open_short', 'close_long', 'close_short'].map((key) => t(key));
    expect(labels).toEqual(['Open Long', 'Open Short', 'Close Long', 'Close Short']);
  });
});
