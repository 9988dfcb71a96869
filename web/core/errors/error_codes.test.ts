import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { parseErrorCodes } from '../rest/gen/generate_error_codes.mjs';
import { ERROR_CODE_KEYS } from './error_codes.gen';

const here = (name: string) => fileURLToPath(new URL(name, import.meta.url));

describe('exchange error code table', () => {
  it('is exactly what the generator makes of the data file', () => {
    const generated = execFileSync(process.execPath, [here('../rest/gen/generate_error_codes.mjs'), '--stdout'], { encoding: 'utf8' });
    expect(readFileSync(here('error_codes.gen.ts'), 'utf8')).toBe(generated);
  });

  it('holds 393 codes served by 389 distinct keys', () => {
    expect(ERROR_CODE_KEYS.size).toBe(393);
    expect(new Set(ERROR_CODE_KEYS.values()).size).toBe(389);
  });

  it.each([
    [21123, 30008, 'api_errors.invalid_account_type'],
    [21301, 21304, 'api_errors.not_enough_collateral'],
    [70002, 70003, 'api_errors.profile_username_taken'],
    [70007, 70008, 'api_errors.profile_x_connection_expired'],
  ])('codes %i and %i share %s', (a, b, key) => {
    expect(ERROR_CODE_KEYS.get(a)).toBe(key);
    expect(ERROR_CODE_KEYS.get(b)).toBe(key);
  });

  it('maps the codes other parts of the page rely on', () => {
    expect(Object.fromEntries([20013, 20558, 21104, 21120, 21613, 21700, 21717, 21720, 29500, 52002, 62009, 66002].map((c) => [c, ERROR_CODE_KEYS.get(c)]))).toEqual({
      20013: 'api_errors.invalid_auth',
      20558: 'api_errors.geo_restriction_not_allowed',
      21104: 'api_errors.invalid_nonce',
      21120: 'api_errors.invalid_signature',
      21613: 'api_errors.invalid_margin_mode',
      21700: 'api_errors.invalid_order_index',
      21717: 'api_errors.maximum_active_limit_order_count_reached',
      21720: 'api_errors.maximum_pending_order_count_per_market_reached',
      29500: 'api_errors.internal_server_error',
      52002: 'api_errors.encourage_to_premium',
      62009: 'api_errors.maker_only_api_key_can_only_be_used_with_premium_accounts',
      66002: 'api_errors.account_is_not_whitelisted_for_agent',
    });
  });

  it('leaves success and the message-analysed code out', () => {
    expect(ERROR_CODE_KEYS.has(200)).toBe(false);
    expect(ERROR_CODE_KEYS.has(20001)).toBe(false);
  });

  describe('data file parser', () => {
    it('skips comments and blank lines and sorts by code', () => {
      expect(parseErrorCodes('# head\n\n21105\tapi_errors.b\n21104\tapi_errors.a\n')).toEqual([
        [21104, 'api_errors.a'],
        [21105, 'api_errors.b'],
      ]);
    });

    it.each([
      ['a repeated code', '21104\tapi_errors.a\n21104\tapi_errors.b', /21104 already listed on line 1/],
      ['a short code', '2110\tapi_errors.a', /not a 5-digit number/],
      ['a key outside api_errors', '21104\tinvalid_nonce', /must be api_errors/],
      ['a missing tab', '21104 api_errors.a', /expected "code<TAB>key"/],
    ])('rejects %s with the line', (_, text, message) => {
      expect(() => parseErrorCodes(text)).toThrow(message);
    });
  });
});
