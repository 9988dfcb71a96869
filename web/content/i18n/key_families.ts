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
];

/** Every key of every family, with its namespace. */
export function familyKeys(families: readonly KeyFamily[] = KEY_FAMILIES): { namespace: Namespace; key: string; builtBy: string }[] {
  return families.flatMap((family) => family.suffixes.map((suffix) => ({ namespace: family.namespace, key: family.prefix + suffix, builtBy: family.builtBy })));
}
