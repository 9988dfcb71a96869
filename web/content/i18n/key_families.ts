// Translation keys the page builds at run time, declared once so that the key check can ask for an
// English text of every member. Each family is a prefix and the suffixes that complete it.
import { ERROR_CODE_KEYS } from '../../core/errors/error_codes.gen';
import { PERIODS } from '../../core/state/preferences';
import type { Namespace } from './languages';

export interface KeyFamily {
  /** Where the keys are built. */
  builtBy: string;
  namespace: Namespace;
  prefix: string;
  suffixes: readonly string[];
}

export const KEY_FAMILIES: readonly KeyFamily[] = [
  {
    builtBy: 'getApiErrorKey: the exchange result-code table',
    namespace: 'translations',
    prefix: '',
    suffixes: [...new Set(ERROR_CODE_KEYS.values())],
  },
  {
    builtBy: 'getApiErrorKey: keys chosen by the exchange message',
    namespace: 'translations',
    prefix: '',
    suffixes: [
      'errors_generic_try_again',
      'order_may_still_go_through',
      'errors_fat_finger',
      'errors_limit_fat_finger',
      'errors_sltp_fat_finger',
      'api_errors.minimum_base_amount',
      'api_errors.no_export_data',
      'not_enough_liquidity',
      'reconnecting',
      'referral_risky_address',
      'api_errors.invalid_param_',
      'api_errors.validation.auth_expired_token',
      'api_errors.validation.tx_expiration_should_be_less',
      'api_errors.validation.auth_invalid_deadline',
    ],
  },
  {
    builtBy: 'tierNamedKey: the "advanced" naming of the premium tier',
    namespace: 'translations',
    prefix: 'api_errors.',
    suffixes: ['encourage_to_premium_advanced', 'maker_only_api_key_can_only_be_used_with_premium_accounts_advanced'],
  },
  {
    builtBy: 'portfolio and pool chart titles by period',
    namespace: 'translations',
    prefix: 'pnl_balance_chart_timeline_',
    suffixes: PERIODS.map((period) => `${period.replace('-', '_')}_title`),
  },
  {
    builtBy: 'account tables: tab, side, order type, trigger, status, trade, transfer and strategy keys built from records',
    namespace: 'translations',
    prefix: '',
    suffixes: [
      'positions', 'assets', 'open_orders', 'twap', 'strategies', 'order_history', 'trade_history', 'funding_history',
      'long', 'short', 'buy', 'sell', 'all', 'bids', 'asks', 'open_long', 'open_short', 'close_long', 'close_short', 'change_long', 'change_short',
      'market', 'limit', 'sl_market', 'sl_limit', 'tp_market', 'tp_limit', 'twap_sub', 'liquidation',
      'triggered', 'price_below_trigger_price', 'price_above_trigger_price',
      'open', 'pending', 'in_progress', 'filled', 'canceled', 'order_status_canceled_description',
      ...['post_only', 'reduce_only', 'position_not_allowed', 'margin_not_allowed', 'invalid_balance', 'too_much_slippage', 'not_enough_liquidity',
        'not_enough_liquidity_ioc_bid', 'not_enough_liquidity_ioc_ask', 'self_trade', 'expired', 'child', 'oco', 'liquidation'].map((r) => `order_status_canceled_${r}_description`),
      'trade', 'deleverage', 'market_settlement', 'adl_title', 'full_liquidation_title', 'maker_liquidation_trade_explanation', 'maker', 'taker',
      'spot', 'perp', 'perps', 'transfer', 'public_pool_mint', 'public_pool_burn', 'stake', 'unstake', 'public_pool_create', 'staking_pool_create',
      'public_pool_l1_burn', 'l1_unstake', 'referral_payout', 'incoming_transfer', 'outgoing_transfer', 'public_pool_force_burn', 'main_account',
      'sub_account', 'public_pool', 'staking_pool', 'competition_rewards', 'referral_payout_provider', 'incentive_account', 'airdrop', 'funding_rate_rebate',
      'chase_limit', 'advanced_twap', 'iceberg', 'twap_execution_passive', 'twap_execution_neutral', 'twap_execution_aggressive',
      'running', 'completed', 'aborted', 'yes', 'no', 'cross', 'isolated',
      'no_open_orders', 'no_twap_orders', 'no_open_positions', 'no_balances', 'no_order_history', 'no_trade_history', 'no_funding_history',
      'empty_strategies_description', 'clear_filters', 'filter', 'clear', 'done', 'maker', 'taker',
    ],
  },
  {
    builtBy: 'close-all dialog: its description by filter and side, and its PnL line by filter (i18next context)',
    namespace: 'translations',
    prefix: 'close_',
    suffixes: [
      ...['all', 'profitable', 'lossMaking'].flatMap((filter) => ['all', 'long', 'short'].map((side) => `positions_description_${filter}_${side}`)),
      ...['all', 'profitable', 'lossMaking'].map((filter) => `all_positions_unrealized_pnl_${filter}`),
    ],
  },
];

/** Every key of every family, with its namespace. */
export function familyKeys(families: readonly KeyFamily[] = KEY_FAMILIES): { namespace: Namespace; key: string; builtBy: string }[] {
  return families.flatMap((family) => family.suffixes.map((suffix) => ({ namespace: family.namespace, key: family.prefix + suffix, builtBy: family.builtBy })));
}
