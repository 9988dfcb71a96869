// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  announcementTexts,
  depositCheckoutEnabled,
  gaslessDepositEnabled,
  globalAnnouncementKey,
  isFlagOn,
  maintenanceBody,
  maintenanceSecondsLeft,
  parseMaintenanceTime,
  publicPoolMaintenanceBody,
  withdrawCheckoutEnabled,
  type SettingsReader,
} from './settings';
import { useMaintenanceCountdown } from './use_maintenance_countdown';

/** A reader over per-language settings; the current language falls back to English. */
function reader(values: { en?: Record<string, string>; current?: Record<string, string> }): SettingsReader {
  return (key, lng) => {
    const english = values.en?.[key];
    if (lng === 'en') return english ?? '';
    return values.current?.[key] ?? english ?? '';
  };
}

describe('settings switches', () => {
  it.each([
    ['true', true],
    ['TRUE', false],
    ['True', false],
    [' true', false],
    ['false', false],
    ['', false],
    [' ', false],
  ])('the flag value %j is %s', (value, on) => {
    expect(isFlagOn(value)).toBe(on);
    expect(gaslessDepositEnabled(reader({ en: { gasless_deposit_enabled: value } }))).toBe(on);
  });

  it('reads the checkout flags of the edition', () => {
    const read = reader({ en: { deposit_flow_fun: 'true', deposit_flow_fun_mobile: 'false', wd_deposit_flow_fun: 'false', withdraw_flow_fun: 'false', wd_withdraw_flow_fun: 'true' } });
    expect(depositCheckoutEnabled(read, 'mainnet')).toBe(true);
    expect(depositCheckoutEnabled(read, 'mainnet', true)).toBe(false);
    expect(depositCheckoutEnabled(read, 'wendmark-mainnet')).toBe(false);
    expect(withdrawCheckoutEnabled(read, 'mainnet')).toBe(false);
    expect(withdrawCheckoutEnabled(read, 'wendmark-testnet')).toBe(true);
  });

  it('shows announcement texts that are set, trimmed, under the edition or test prefix, in the current language', () => {
    const read = reader({
      en: { announcement: '  Listing soon ', announcement_2: ' ', announcement_3: 'Third', wd_announcement: 'Wendmark news', test_announcement: 'Test2' },
      current: { announcement_3: '第三' },
    });
    expect(announcementTexts(read, 'mainnet')).toEqual(['Listing soon', '第三']);
    expect(announcementTexts(read, 'wendmark-mainnet')).toEqual(['Wendmark news']);
    expect(announcementTexts(read, 'staging')).toEqual(['Test2']);
    expect(globalAnnouncementKey('7', 'pexa-testnet')).toBe('pexa_global_announcement_7');
    expect(globalAnnouncementKey('7', 'staging')).toBe('test_global_announcement_7');
  });

  it('reads the maintenance body in English by environment, and a blank ends maintenance', () => {
    const read = reader({ en: { maintenance_scheduled_body: 'Upgrade at 11:00', test_maintenance: ' ' }, current: { maintenance_scheduled_body: 'ignored' } });
    expect(maintenanceBody(read, 'mainnet')).toBe('Upgrade at 11:00');
    expect(maintenanceBody(read, 'testnet')).toBe('');
    expect(maintenanceBody(reader({ en: { maintenance_scheduled_body: ' ' } }), 'mainnet')).toBe('');
    expect(publicPoolMaintenanceBody(reader({ en: { public_pool_maintenance_body: ' Pools paused ' } }))).toBe('Pools paused');
  });
});

describe('the maintenance timer', () => {
  it.each([
    ['2026-08-30T11:00:00Z', Date.UTC(2026, 7, 30, 11)],
    ['2026-08-30T11:00Z', Date.UTC(2026, 7, 30, 11)],
    ['2026-08-30T13:00:00+02:00', Date.UTC(2026, 7, 30, 11)],
    ['2026-08-30T11:00:00.500Z', Date.UTC(2026, 7, 30, 11) + 500],
    ['2026-11-8T11:55:00Z', null],
    ['2026-08-30 11:00:00Z', null],
    ['2026-08-30T11:00:00', null],
    ['2026-02-30T11:00:00Z', null],
    ['2026-08-30T24:00:00Z', null],
    [' ', null],
    ['soon', null],
  ])('%j is %s', (text, time) => {
    expect(parseMaintenanceTime(text)).toBe(time);
  });

  it.each([
    [601_000, null],
    [600_999, 600],
    [600_000, 600],
    [1_500, 1],
    [0, 0],
    [-1, null],
    [-60_000, null],
  ])('%i ms ahead shows %s seconds', (ahead, seconds) => {
    expect(maintenanceSecondsLeft(1_000_000_000 + ahead, 1_000_000_000)).toBe(seconds);
  });
});

describe('useMaintenanceCountdown', () => {
  const start = Date.UTC(2026, 7, 30, 10, 50);
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(start);
  });
  afterEach(() => vi.useRealTimers());

  it('shows nothing in the first second, then counts down whole seconds', () => {
    const read = reader({ en: { maintenance_timer: '2026-08-30T11:00:00Z' } });
    const { result } = renderHook(() => useMaintenanceCountdown(read, 'mainnet'));
    expect(result.current).toBeNull();
    act(() => void vi.advanceTimersByTime(999));
    expect(result.current).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(result.current).toBe(599);
    act(() => void vi.advanceTimersByTime(599_000));
    expect(result.current).toBe(0);
    act(() => void vi.advanceTimersByTime(1_000));
    expect(result.current).toBeNull();
  });

  it('treats the built-in test timer as not set', () => {
    const read = reader({ en: { test_maintenance_timer: '2026-11-8T11:55:00Z' } });
    vi.setSystemTime(Date.UTC(2026, 10, 8, 11, 50));
    const { result } = renderHook(() => useMaintenanceCountdown(read, 'testnet'));
    act(() => void vi.advanceTimersByTime(5_000));
    expect(result.current).toBeNull();
  });
});
