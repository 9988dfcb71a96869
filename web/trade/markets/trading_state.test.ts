import { describe, expect, it } from 'vitest';
import { perpsMarket, spotMarket } from '../../core/state/testing/fixtures';
import { marketTradingState } from './trading_state';

const upcoming = new Set(['NEWCO', '1000PEPE']);

describe('which markets trade', () => {
  it.each([
    ['an active market', perpsMarket(0, 'ETH'), 'active'],
    ['an active market whose token is still listed as upcoming', perpsMarket(7, 'NEWCO'), 'active'],
    ['an inactive market', perpsMarket(3, 'LUNA', { status: 'inactive' }), 'delisted'],
    ['an inactive spot market', spotMarket(2050, 'OLD/USDC', 9, 3, { status: 'inactive' }), 'delisted'],
    ['a status other than the two known ones', perpsMarket(4, 'XYZ', { status: 'paused' as never }), 'delisted'],
    ['a status in other letters', perpsMarket(5, 'ABC', { status: 'Active' as never }), 'delisted'],
    ['a placeholder of an upcoming token (negative id)', perpsMarket(-3, 'SOON', { status: 'inactive' }), 'upcoming'],
    ['an inactive market of an upcoming token', perpsMarket(9, 'NEWCO', { status: 'inactive' }), 'upcoming'],
    ['an upcoming token found by its backend symbol', perpsMarket(10, 'kPEPE', { backend_symbol: '1000PEPE', status: 'inactive' }), 'upcoming'],
  ] as const)('%s -> %s', (_, market, expected) => {
    expect(marketTradingState(market, upcoming)).toBe(expected);
  });
});
