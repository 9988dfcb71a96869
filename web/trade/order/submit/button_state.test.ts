import { describe, expect, it } from 'vitest';
import { placeButtonState, type PlaceButtonInputs } from './button_state';

/** A perpetual limit order that can be placed. */
const ready: PlaceButtonInputs = {
  accountReady: true,
  isPoolAccount: false,
  isPoolFrozen: false,
  marketIsolatedOnly: false,
  marginModeChangeRequired: false,
  orderType: 'limit',
  isClientTwap: false,
  sizeZero: false,
  limitPrice: 100,
  triggerPrice: 0,
  scaleStartPrice: 100,
  scaleEndPrice: 110,
  scaleOrderCount: 5,
  scaleSkew: 1,
  runtimeHours: '',
  runtimeMinutes: '30',
  clientTwapInvalidReason: null,
  strategyEngineReady: true,
  timeInForce: 'gtd',
  timeInForceValue: '28',
  timeInForceUnit: 'd',
  disabled: false,
  rfqApprovalBlocked: false,
  strategyBlock: null,
  notEnoughMargin: false,
  reduceOnlyInvalid: false,
};

const LIMIT = { textKey: 'strategy_max_running_free_tier', values: { maxNumStrategies: 3 }, tierSwitch: true };

describe('placeButtonState', () => {
  it.each<[string, Partial<PlaceButtonInputs>, ReturnType<typeof placeButtonState>]>([
    ['no account data yet: loading, even for a frozen pool', { accountReady: false, isPoolAccount: true, isPoolFrozen: true }, { kind: 'loading' }],
    ['a frozen pool', { isPoolAccount: true, isPoolFrozen: true, sizeZero: true }, { kind: 'blocked', textKey: 'pool_accounts_frozen' }],
    ['a pool on an isolated-only market', { isPoolAccount: true, marketIsolatedOnly: true }, { kind: 'blocked', textKey: 'pool_accounts_isolated' }],
    ['a pool elsewhere goes on to the form checks', { isPoolAccount: true, sizeZero: true }, { kind: 'blocked', textKey: 'enter_amount', rfqInvitation: true }],
    ['cross account on an isolated-only market, before the size', { marginModeChangeRequired: true, sizeZero: true }, { kind: 'enableTrading' }],
    ['size zero before a missing price', { sizeZero: true, limitPrice: 0 }, { kind: 'blocked', textKey: 'enter_amount', rfqInvitation: true }],
    ['limit without price', { limitPrice: 0 }, { kind: 'blocked', textKey: 'enter_limit_price' }],
    ['scale without start', { orderType: 'scale', scaleStartPrice: 0, scaleEndPrice: 0 }, { kind: 'blocked', textKey: 'enter_start_price' }],
    ['scale without end', { orderType: 'scale', scaleEndPrice: 0 }, { kind: 'blocked', textKey: 'enter_end_price' }],
    ['scale with one order', { orderType: 'scale', scaleOrderCount: 1 }, { kind: 'blocked', textKey: 'enter_order_count' }],
    ['scale with skew 0', { orderType: 'scale', scaleSkew: 0 }, { kind: 'blocked', textKey: 'enter_skew' }],
    ['conditional without trigger', { orderType: 'conditional', triggerPrice: 0 }, { kind: 'blocked', textKey: 'enter_stop_price' }],
    ['TWAP without runtime', { orderType: 'twap', runtimeHours: '0', runtimeMinutes: '' }, { kind: 'blocked', textKey: 'enter_running_time' }],
    ['TWAP of 4 minutes', { orderType: 'twap', runtimeMinutes: '4' }, { kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 5 } }],
    ['TWAP of 5 minutes', { orderType: 'twap', runtimeMinutes: '5' }, { kind: 'place', disabled: false, addFunds: false }],
    ['TWAP of 1 h 0 min', { orderType: 'twap', runtimeHours: '1', runtimeMinutes: '' }, { kind: 'place', disabled: false, addFunds: false }],
    ['client TWAP of 1 minute', { orderType: 'twap', isClientTwap: true, runtimeMinutes: '1' }, { kind: 'place', disabled: false, addFunds: false }],
    ['client TWAP under 1 minute', { orderType: 'twap', isClientTwap: true, runtimeMinutes: '0.5' }, { kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 1 } }],
    ['client TWAP refused by its configuration', { orderType: 'twap', isClientTwap: true, clientTwapInvalidReason: 'Too many slices' }, { kind: 'blockedReason', text: 'Too many slices' }],
    ['client TWAP while the engine starts', { orderType: 'twap', isClientTwap: true, strategyEngineReady: false }, { kind: 'loading' }],
    ['a chase-limit tab without a limit price places (its builder holds the rules)', { orderType: 'limit', strategyTab: 'chase-limit', limitPrice: 0 }, { kind: 'place', disabled: false, addFunds: false }],
    ['an iceberg tab refused by its builder', { orderType: 'limit', strategyTab: 'iceberg', clientTwapInvalidReason: 'Minimum chunk size is 0.2 ETH' }, { kind: 'blockedReason', text: 'Minimum chunk size is 0.2 ETH' }],
    ['an iceberg tab while the engine starts', { orderType: 'limit', strategyTab: 'iceberg', strategyEngineReady: false }, { kind: 'loading' }],
    ['an iceberg tab at the running limit, with its text', { orderType: 'limit', strategyTab: 'iceberg', strategyBlock: LIMIT }, { kind: 'place', disabled: true, addFunds: false, reason: LIMIT }],
    ['client TWAP at the running-strategy limit, with its text', { orderType: 'twap', isClientTwap: true, strategyBlock: LIMIT }, { kind: 'place', disabled: true, addFunds: false, reason: LIMIT }],
    ['client TWAP without Remember Me', { orderType: 'twap', isClientTwap: true, strategyBlock: { textKey: 'strategies_require_remember_me' } }, { kind: 'place', disabled: true, addFunds: false, reason: { textKey: 'strategies_require_remember_me' } }],
    ['an exchange TWAP ignores the strategy limit', { orderType: 'twap', isClientTwap: false, strategyBlock: LIMIT }, { kind: 'place', disabled: false, addFunds: false }],
    ['gtd limit of 9 minutes', { timeInForceValue: '9', timeInForceUnit: 'm' }, { kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 10 } }],
    ['gtd limit of 10 minutes', { timeInForceValue: '10', timeInForceUnit: 'm' }, { kind: 'place', disabled: false, addFunds: false }],
    ['gtd limit of 599 seconds', { timeInForceValue: '599', timeInForceUnit: 's' }, { kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 10 } }],
    ['gtd scale of 9 minutes', { orderType: 'scale', timeInForceValue: '9', timeInForceUnit: 'm' }, { kind: 'blocked', textKey: 'min_duration_in_minutes', values: { minutes: 10 } }],
    ['ioc limit has no lifetime', { timeInForce: 'ioc', timeInForceValue: '1', timeInForceUnit: 'm' }, { kind: 'place', disabled: false, addFunds: false }],
    ['disabled by the disabled test', { disabled: true }, { kind: 'place', disabled: true, addFunds: false }],
    ['disabled by a blocked approval', { rfqApprovalBlocked: true }, { kind: 'place', disabled: true, addFunds: false }],
    ['not enough margin offers funds', { disabled: true, notEnoughMargin: true }, { kind: 'place', disabled: true, addFunds: true }],
    ['no funds offer while reduce-only is invalid', { disabled: true, notEnoughMargin: true, reduceOnlyInvalid: true }, { kind: 'place', disabled: true, addFunds: false }],
  ])('%s', (_name, change, expected) => {
    expect(placeButtonState({ ...ready, ...change })).toEqual(expected);
  });
});
