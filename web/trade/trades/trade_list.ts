// The recent-trades list: size filter choices, the side filter, the shown slice, time texts and the
// explorer link of a row.
import Decimal from 'decimal.js';
import { toMilliseconds } from '../../core/state';

export const SIZE_FILTER_CHOICES = [0, 100, 200, 500, 1000, 10000, 100000, 1000000] as const;

/** Display-size ticks as a display size (up to the display size decimals, no needless zeros). */
export function ticksAsSize(ticks: number, displaySizeDecimals: number): string {
  return new Decimal(ticks).div(new Decimal(10).pow(displaySizeDecimals)).toFixed();
}

/** "All" for 0, else ">" and the ticks as a display size. */
export function sizeFilterLabel(ticks: number, displaySizeDecimals: number, allText: string): string {
  return ticks === 0 ? allText : `>${ticksAsSize(ticks, displaySizeDecimals)}`;
}

export type SideFilter = 'all' | 'asks' | 'bids';

interface SideRecord {
  is_maker_ask: boolean;
}

/** asks: the taker sold (maker was the bid); bids: the taker bought (maker was the ask). */
export function filterBySide<T extends SideRecord>(trades: readonly T[], side: SideFilter): readonly T[] {
  if (side === 'all') return trades;
  const takerBought = side === 'bids';
  return trades.filter((t) => t.is_maker_ask === takerBought);
}

export const SHOWN_TRADES = 50;
export const TRADE_ROW_HEIGHT = 17.6;

export function shownTrades<T extends SideRecord>(trades: readonly T[], side: SideFilter): readonly T[] {
  return filterBySide(trades, side).slice(0, SHOWN_TRADES);
}

const two = (n: number) => String(n).padStart(2, '0');

/** hh:mm:ss in local time (timestamps below 10^12 are seconds). */
export function tradeTime(timestamp: number): string {
  const d = new Date(toMilliseconds(timestamp));
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** month/day hours:minutes, or day/month when the date preference puts the day first. */
export function liquidationDate(timestamp: number, dateFormatting: string): string {
  const d = new Date(toMilliseconds(timestamp));
  const month = two(d.getMonth() + 1);
  const day = two(d.getDate());
  const dayFirst = dateFormatting.startsWith('d');
  return `${dayFirst ? `${day}/${month}` : `${month}/${day}`} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

const HEX_HASH = /^(0x)?[0-9a-fA-F]+$/;

/** The explorer page of a trade's transaction; null when the hash is not hexadecimal. */
export function explorerLogPath(txHash: string | null | undefined): string | null {
  if (typeof txHash !== 'string' || !HEX_HASH.test(txHash)) return null;
  return `/explorer/logs/${txHash}`;
}
