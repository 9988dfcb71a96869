// The shared constant tables: languages, risk fallbacks, periods, tiers, chains and small helpers.
import { afterEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../../init/init_common_package';
import { initCoreForTest } from '../testing/core_services';
import {
  ALL_TIME_START_MS,
  LANGUAGES,
  averageFillPrice,
  builtInTierLimits,
  chainIdOf,
  chartResolution,
  chartStart,
  customRangeResolution,
  datePattern,
  depositNetworks,
  feeRateFromTicks,
  marketBeta,
  marketDrift,
  marketVolatility,
  orderTypeAfterPickedPrice,
  periodStart,
  periodTitleKey,
  pickerLanguages,
  pnlBreakdownKind,
  qrvFullyDilutedValue,
  qrvMarketCap,
  shortAddress,
  sideFilterOptions,
  subAccountLimit,
  accountTypeLabelKey,
} from './index';

afterEach(resetCommonPackageForTests);

describe('languages', () => {
  it('lists seven languages by their own names', () => {
    expect(LANGUAGES.map((l) => l.code)).toEqual(['en', 'zh', 'ko', 'ja', 'tr', 'es', 'ru']);
    expect(LANGUAGES.find((l) => l.code === 'tr')?.name).toBe('Türkçe');
  });

  // seven codes without Korean and Turkish are five
  it.each([
    [700_000, ['en', 'zh', 'ja', 'es', 'ru']],
    [12, ['en', 'zh', 'ko', 'ja', 'es', 'ru']],
    [1, ['en', 'zh', 'ko', 'ja', 'es', 'ru']],
    [695_000, ['en', 'zh', 'ko', 'ja', 'es', 'ru']],
    [695_001, ['en', 'zh', 'ja', 'es', 'ru']],
    [0, ['en', 'zh', 'ja', 'es', 'ru']],
    [undefined, ['en', 'zh', 'ja', 'es', 'ru']],
  ])('main account %s is offered %j, never Turkish', (index, codes) => {
    expect(pickerLanguages(index).map((l) => l.code)).toEqual(codes);
  });
});

describe('risk parameters', () => {
  it.each([
    [0, 0.036067741286590446, -0.008915135880506308, 1.16],
    [1, 0.022074680671040132, -0.007718603096267235, 1],
    [99_999, 0.05, 0, 1],
  ])('market %i: volatility %d, drift %d, beta %d', (id, volatility, drift, beta) => {
    expect(marketVolatility(id)).toBe(volatility);
    expect(marketDrift(id)).toBe(drift);
    expect(marketBeta(id)).toBe(beta);
  });

  it('falls back for a market missing from one table but not the other', () => {
    // markets 234 to 241 are newer than the beta table; 113 and above than the return tables
    expect([marketVolatility(150), marketDrift(150), marketBeta(150)]).toEqual([0.05, 0, expect.any(Number)]);
    expect(marketBeta(150)).not.toBe(1);
    expect(marketBeta(240)).toBe(1);
  });
});

describe('periods', () => {
  const now = Date.UTC(2026, 2, 31, 15, 42, 10); // 31 March 2026 15:42:10 UTC

  it.each([
    ['1d', Date.UTC(2026, 2, 30, 15, 42, 10), Date.UTC(2026, 2, 30, 15), '1h'],
    ['1w', Date.UTC(2026, 2, 24, 15, 42, 10), Date.UTC(2026, 2, 24, 15), '1h'],
    ['1m', Date.UTC(2026, 1, 28, 15, 42, 10), Date.UTC(2026, 1, 28), '1d'],
    ['3m', Date.UTC(2025, 11, 31, 15, 42, 10), Date.UTC(2025, 11, 31), '1d'],
    ['6m', Date.UTC(2025, 8, 30, 15, 42, 10), Date.UTC(2025, 8, 30), '1d'],
    ['ytd', Date.UTC(2026, 0, 1), Date.UTC(2026, 0, 1), '1d'],
    ['all-time', Date.UTC(2025, 0, 16), Date.UTC(2025, 0, 16), '1d'],
  ] as const)('%s starts at %i, its chart at %i, resolution %s', (period, start, chart, resolution) => {
    expect(periodStart(period, now)).toBe(start);
    expect(chartStart(period, now)).toBe(chart);
    expect(chartResolution(period)).toBe(resolution);
  });

  it('draws a custom range hourly only when recent and at most a week long', () => {
    const day = 86_400_000;
    expect(customRangeResolution(now - 10 * day, now - 3 * day, now)).toBe('1h');
    expect(customRangeResolution(now - 10 * day - 1000, now - 4 * day, now)).toBe('1d');
    expect(customRangeResolution(now - 5 * day, now + 3 * day, now)).toBe('1d');
    expect(customRangeResolution(0, ALL_TIME_START_MS + day, ALL_TIME_START_MS + 2 * day)).toBe('1h');
  });

  it('titles and breakdown kinds', () => {
    expect(periodTitleKey('all-time')).toBe('pnl_balance_chart_timeline_all_time_title');
    expect(periodTitleKey('1d')).toBe('pnl_balance_chart_timeline_1d_title');
    expect([pnlBreakdownKind('pool'), pnlBreakdownKind('funding'), pnlBreakdownKind(null)]).toEqual(['pool', 'total', 'total']);
  });
});

describe('tiers', () => {
  it.each([
    [null, 'mainnet', 4],
    ['standard', 'mainnet', 4],
    ['plus', 'mainnet', 16],
    ['premium', 'pexa-mainnet', 64],
    ['standard', 'wendmark-mainnet', 8],
    ['premium', 'wendmark-testnet', 8],
  ])('a %s account may hold sub-accounts in %s: %i', (tier, env, limit) => {
    expect(subAccountLimit(tier, env)).toBe(limit);
  });

  it('has per-tier limits by edition', () => {
    expect(builtInTierLimits('mainnet').premium_7).toEqual({ rateLimit: 72000, takerLatency: '140ms', latencyImprovement: '-', twapFee: 0 });
    expect(builtInTierLimits('wendmark-mainnet').premium_3).toEqual({ rateLimit: 7000, takerLatency: '180ms', latencyImprovement: '10%', twapFee: 0 });
    expect(builtInTierLimits('mainnet').standard.twapFee).toBe(0.0001);
    expect(feeRateFromTicks(280)).toBe(0.00028);
  });
});

describe('chains and deposit networks', () => {
  it.each([
    ['arbitrum', 'mainnet', 42161],
    ['arbitrum', 'testnet', 421614],
    ['arc', 'testnet', null],
    ['solana', 'wendmark-testnet', 103],
    ['wend', 'staging', 4663],
  ] as const)('%s on %s is chain %s', (key, env, id) => {
    expect(chainIdOf(key, env)).toBe(id);
  });

  it('lists the seven networks in order, without addresses or explorers until configured', () => {
    const networks = depositNetworks({});
    expect(networks.map((n) => n.name)).toEqual(['Ethereum', 'Arbitrum One', 'Solana', 'Base', 'Arc', 'Avalanche C-Chain', 'HyperEVM']);
    expect(networks.every((n) => n.spotAddresses.length === 0 && n.blockExplorer === null && !n.isCex)).toBe(true);
    const usdc = '0x' + '12'.repeat(20);
    initCoreForTest();
    const configured = depositNetworks({ base: { usdcAddress: usdc, explorerBase: 'https://scan.example/' }, ethereum: { usdcAddress: usdc } });
    expect(configured[3]).toMatchObject({ chainId: 8453, spotAddresses: [{ name: 'USDC', address: usdc }], blockExplorer: 'https://scan.example' });
    expect(configured[0].spotAddresses).toEqual([]);
  });
});

describe('date patterns', () => {
  it('follow the month-first or day-first preference', () => {
    expect(datePattern('MONTH_DAY_YEAR_HOUR_MINUTE', 'M/d/yyyy')).toBe('M/d/yyyy HH:mm');
    expect(datePattern('MONTH_DAY_YEAR_HOUR_MINUTE', 'd/M/yyyy')).toBe('d/M/yyyy HH:mm');
    expect(datePattern('HOUR_MINUTE_SECOND', 'd/M/yyyy')).toBe('HH:mm:ss');
  });
});

describe('enumerations and helpers', () => {
  it('label account types', () => {
    expect([0, 1, 2, 3, 4].map(accountTypeLabelKey)).toEqual(['main', 'sub', 'public', 'quarvel_public', 'unknown']);
  });

  it('title the side filter by the markets it speaks of', () => {
    expect(sideFilterOptions('perps').map((o) => o.title)).toEqual(['all', 'short', 'long']);
    expect(sideFilterOptions('all').map((o) => o.title)).toEqual(['all', 'sell_short', 'buy_long']);
    expect(sideFilterOptions('spot').map((o) => o.icon)).toEqual(['allOrders', 'asks', 'bids']);
  });

  it('turn market, twap and scale forms into limit forms when a price is picked', () => {
    expect(['market', 'twap', 'scale', 'limit', 'stop_loss'].map(orderTypeAfterPickedPrice)).toEqual(['limit', 'limit', 'limit', 'limit', 'stop_loss']);
  });

  it('average fill prices and short addresses', () => {
    expect(averageFillPrice({ filled_base_amount: '2', filled_quote_amount: '201' })).toBe(100.5);
    expect(averageFillPrice({ filled_base_amount: '0', filled_quote_amount: '0' })).toBeNull();
    expect(shortAddress('0x1234567890abcdef1234567890abcdef12345678')).toBe('0x1234...5678');
  });

  it('value the token by circulating and fully diluted supply', () => {
    expect(qrvMarketCap(2)).toBe(2 * 231_909_281);
    expect(qrvFullyDilutedValue(1)).toBe(981_909_281);
  });
});
