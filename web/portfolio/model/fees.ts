// What the account saved in fees against other venues, and the fee comparison's rows. Rates are
// fractions (0.00045 is 0.045 %); amounts in USD.
import Decimal from 'decimal.js';
import type { FeeTierConfig } from '../../core/state/calc/fees';

export interface VenueRateRow {
  minVolume: number;
  taker: number;
  maker: number;
}

export interface Venue {
  id: 'hyperliquid' | 'binance' | 'bybit';
  name: string;
  /** ascending by minimum volume */
  rows: readonly VenueRateRow[];
}

const pct = (minVolume: number, taker: string, maker: string): VenueRateRow => ({
  minVolume,
  taker: new Decimal(taker).div(100).toNumber(),
  maker: new Decimal(maker).div(100).toNumber(),
});

export const VENUES: readonly Venue[] = [
  {
    id: 'hyperliquid',
    name: 'Hyperliquid',
    rows: [
      pct(0, '0.045', '0.015'),
      pct(5_000_000, '0.040', '0.012'),
      pct(25_000_000, '0.035', '0.008'),
      pct(100_000_000, '0.030', '0.004'),
      pct(500_000_000, '0.028', '0'),
      pct(2_000_000_000, '0.026', '0'),
      pct(7_000_000_000, '0.024', '0'),
    ],
  },
  {
    id: 'binance',
    name: 'Binance',
    rows: [
      pct(0, '0.050', '0.020'),
      pct(15_000_000, '0.040', '0.016'),
      pct(50_000_000, '0.035', '0.014'),
      pct(100_000_000, '0.032', '0.012'),
      pct(600_000_000, '0.030', '0.010'),
      pct(1_000_000_000, '0.027', '0.008'),
      pct(2_500_000_000, '0.025', '0.006'),
      pct(5_000_000_000, '0.022', '0.004'),
      pct(12_500_000_000, '0.020', '0.002'),
      pct(25_000_000_000, '0.017', '0'),
    ],
  },
  { id: 'bybit', name: 'Bybit', rows: [pct(0, '0.055', '0.020')] },
];

/** The venue's rates at a 30-day volume: the highest row whose minimum the volume reaches. */
export function venueRates(venue: Venue, volume: number): VenueRateRow {
  for (let i = venue.rows.length - 1; i >= 0; i--) if (volume >= venue.rows[i].minVolume) return venue.rows[i];
  return venue.rows[0];
}

const usable = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/**
 * Mean over the venues of volume x their taker rate, less volume x the own taker rate; null without
 * a volume or an own rate.
 */
export function estimatedFeesSaved(volume: number | null | undefined, ownTaker: number | null | undefined, venues: readonly Venue[] = VENUES): number | null {
  if (!usable(volume) || typeof ownTaker !== 'number' || !Number.isFinite(ownTaker) || venues.length === 0) return null;
  const v = new Decimal(volume);
  const others = venues.reduce((sum, venue) => sum.plus(v.times(venueRates(venue, volume).taker)), new Decimal(0)).div(venues.length);
  return others.minus(v.times(ownTaker)).toNumber();
}

/** volume x rate to the cent, halves up; null without a volume. */
export function feeAmount(volume: number | null | undefined, rate: number): number | null {
  if (!usable(volume)) return null;
  return new Decimal(volume).times(rate).toDecimalPlaces(2, Decimal.ROUND_HALF_UP).toNumber();
}

export interface FeeComparisonRow {
  id: 'quarvel_standard_tier' | 'quarvel_premium_tier' | Venue['id'];
  label: string;
  maker: number | null;
  taker: number | null;
}

/** The comparison's rows: the own standard and premium tiers, then each venue. */
export function feeComparisonRows(volume: number | null | undefined, config: FeeTierConfig | null, venues: readonly Venue[] = VENUES): FeeComparisonRow[] {
  const rows: FeeComparisonRow[] = [];
  if (config) {
    rows.push({ id: 'quarvel_standard_tier', label: 'quarvel_standard_tier', maker: feeAmount(volume, config.standard.maker), taker: feeAmount(volume, config.standard.taker) });
    const premium = config.premium[0];
    if (premium) rows.push({ id: 'quarvel_premium_tier', label: 'quarvel_premium_tier', maker: feeAmount(volume, premium.maker), taker: feeAmount(volume, premium.taker) });
  }
  for (const venue of venues) {
    const rates = venueRates(venue, usable(volume) ? volume : 0);
    rows.push({ id: venue.id, label: venue.name, maker: feeAmount(volume, rates.maker), taker: feeAmount(volume, rates.taker) });
  }
  return rows;
}
