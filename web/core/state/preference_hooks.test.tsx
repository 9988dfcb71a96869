// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { resetCommonPackageForTests } from '../init/init_common_package';
import { useAppState } from './app_state';
import { defaultPreferences, featureBlock } from './preferences';
import { useFeatureBlock, usePreference } from './preference_hooks';
import { initCoreForTest } from './testing/core_services';

afterEach(() => {
  resetCommonPackageForTests();
  useAppState.setState({ preferences: defaultPreferences() });
});

describe('usePreference', () => {
  it('updates from the value in the store at call time and keeps its setter', () => {
    const { storage } = initCoreForTest();
    const { result } = renderHook(() => usePreference('slWorseThanLiqToastDismissedAt'));
    const [, setValue] = result.current;
    act(() => {
      // both updaters run before the component renders again
      setValue((v) => v + 1);
      setValue((v) => v + 1);
    });
    expect(result.current[0]).toBe(2);
    expect(result.current[1]).toBe(setValue);
    expect(JSON.parse(storage.entries.get('preferences')!).preferences.slWorseThanLiqToastDismissedAt).toBe(2);

    act(() => setValue(40));
    expect(result.current[0]).toBe(40);
  });

  it('renders again when its own preference changes and hands the same setter to every component', () => {
    initCoreForTest();
    const first = renderHook(() => usePreference('hidePnl'));
    const second = renderHook(() => usePreference('hidePnl'));
    act(() => useAppState.getState().setPreference('hidePnl', true));
    expect(first.result.current[0]).toBe(true);
    expect(second.result.current[1]).toBe(first.result.current[1]);
  });
});

describe('feature blocks', () => {
  const exempt = ['sub_account_transfer', 'sub_account_create', 'sub_account_switch', 'read_only_tokens', 'api_keys'];

  type Session = { mobileLoginL1Address: string; authenticatedViaL1Changepubkey: boolean };
  type Case = [string, Session, string, { isBlocked: boolean; tooltipKey: string | null }];
  const mobile: Session = { mobileLoginL1Address: '0xabc', authenticatedViaL1Changepubkey: true };
  const l1Key: Session = { mobileLoginL1Address: '', authenticatedViaL1Changepubkey: true };
  const ordinary: Session = { mobileLoginL1Address: '', authenticatedViaL1Changepubkey: false };
  const qrBlock = { isBlocked: true, tooltipKey: 'qr_login_disabled_reason' };
  const l1Block = { isBlocked: true, tooltipKey: 'l2_sig_blocked_tooltip' };
  const open = { isBlocked: false, tooltipKey: null };

  it.each<Case>([
    ...['default', 'withdraw', ...exempt].map((f): Case => [`mobile sign-in blocks ${f}`, mobile, f, qrBlock]),
    ...['default', 'withdraw', 'transfer'].map((f): Case => [`layer-1 key registration blocks ${f}`, l1Key, f, l1Block]),
    ...exempt.map((f): Case => [`layer-1 key registration leaves ${f}`, l1Key, f, open]),
    ['an ordinary session blocks nothing', ordinary, 'withdraw', open],
  ])('%s', (_name, preferences, feature, expected) => {
    expect(featureBlock(preferences, feature)).toEqual(expected);
  });

  it('follow the stored session in the hook', () => {
    initCoreForTest();
    const { result } = renderHook(() => useFeatureBlock('api_keys'));
    expect(result.current.isBlocked).toBe(false);
    act(() => useAppState.getState().setPreference('authenticatedViaL1Changepubkey', true));
    expect(result.current).toEqual({ isBlocked: false, tooltipKey: null });
    act(() => useAppState.getState().setPreference('mobileLoginL1Address', '0xabc'));
    expect(result.current).toEqual({ isBlocked: true, tooltipKey: 'qr_login_disabled_reason' });
    const { result: whole } = renderHook(() => useFeatureBlock());
    expect(whole.current.isBlocked).toBe(true);
  });
});
