import { describe, expect, it } from 'vitest';
import { isPlaceOrderDisabled, isStreamHealthy, type DisabledInputs, type StreamHealthInputs } from './disabled';

const healthy: StreamHealthInputs = {
  ws: {},
  lastPingTime: 100_000,
  lastPongTime: 99_000,
  channels: { 'market_stats/all': { retries: 1, timeout: null }, 'spot_market_stats/all': { retries: 1, timeout: null } },
};
const waiting = setTimeout(() => {}, 0);
clearTimeout(waiting);

describe('isStreamHealthy', () => {
  it.each<[string, Partial<StreamHealthInputs>, boolean]>([
    ['open, answering, subscribed', {}, true],
    ['no socket', { ws: null }, false],
    ['last ping 12 s after the last pong', { lastPingTime: 112_000, lastPongTime: 100_000 }, true],
    ['last ping more than 12 s after the last pong', { lastPingTime: 112_001, lastPongTime: 100_000 }, false],
    ['no ping yet', { lastPingTime: null }, true],
    ['statistics subscribe just sent', { channels: { 'market_stats/all': { retries: 1, timeout: waiting } } }, true],
    ['statistics subscribe unanswered and sent again', { channels: { 'market_stats/all': { retries: 2, timeout: waiting } } }, false],
    ['spot statistics unanswered after ten sends', { channels: { 'spot_market_stats/all': { retries: 10, timeout: waiting } } }, false],
    ['another channel unanswered does not count', { channels: { 'trade_fe/0': { retries: 5, timeout: waiting } } }, true],
  ])('%s', (_name, change, expected) => {
    expect(isStreamHealthy({ ...healthy, ...change })).toBe(expected);
  });
});

describe('isPlaceOrderDisabled', () => {
  const fine: DisabledInputs = {
    sizeInvalid: false,
    stopLossPriceInvalid: false,
    takeProfitPriceInvalid: false,
    reduceOnlyInvalid: false,
    notEnoughMargin: false,
    bookUnavailable: false,
    streamHealthy: true,
  };
  it.each<[string, Partial<DisabledInputs>, boolean, boolean]>([
    ['all fine', {}, true, false],
    ['invalid size', { sizeInvalid: true }, true, true],
    ['invalid stop-loss price', { stopLossPriceInvalid: true }, true, true],
    ['invalid take-profit price ignored without children', { takeProfitPriceInvalid: true }, false, false],
    ['reduce-only invalid', { reduceOnlyInvalid: true }, false, true],
    ['not enough margin', { notEnoughMargin: true }, true, true],
    ['stale book', { bookUnavailable: true }, true, true],
    ['unhealthy stream', { streamHealthy: false }, true, true],
  ])('%s', (_name, change, includeSLTP, expected) => {
    expect(isPlaceOrderDisabled({ ...fine, ...change }, includeSLTP)).toBe(expected);
  });
});
