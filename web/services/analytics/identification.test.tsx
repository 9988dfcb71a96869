// @vitest-environment happy-dom
import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { createAnalytics } from './analytics';
import { useAnalyticsIdentification, type IdentifiedAccount } from './identification';

function facade() {
  const analytics = createAnalytics({ token: '', apiHost: '', createClient: () => { throw new Error('off'); } });
  const identify = vi.fn();
  analytics.identify = identify;
  return { analytics, identify };
}

describe('useAnalyticsIdentification', () => {
  it('identifies when the address, type or index changes, with the preference snapshot, and not without an address', () => {
    const { analytics, identify } = facade();
    const layout = () => ({ actionFormDisplayMode: 'compact', orderBookAskBidRatio: true });
    const { rerender } = renderHook(({ account }: { account: IdentifiedAccount | null }) => useAnalyticsIdentification(account, layout, analytics), {
      initialProps: { account: null as IdentifiedAccount | null },
    });
    expect(identify).not.toHaveBeenCalled();

    const main = { l1Address: '0x00000000000000000000000000000000000000a1', accountType: 'main' as const, accountIndex: 5 };
    rerender({ account: main });
    rerender({ account: { ...main } });
    expect(identify).toHaveBeenCalledTimes(1);
    const preferences = useAppState.getState().preferences;
    expect(identify).toHaveBeenCalledWith(main.l1Address, 'main', 5, expect.objectContaining({
      showMarks: preferences.showBuySellMarks,
      showMarkPriceLine: preferences.showMarkPriceChartLine,
      slippage: preferences.maxSlippage,
      funMode: preferences.funMode,
      selectedActionMode: 'compact',
      orderBookAskBidRatio: true,
    }));

    rerender({ account: { ...main, accountType: 'sub', accountIndex: 6 } });
    expect(identify).toHaveBeenCalledTimes(2);
    rerender({ account: { ...main, l1Address: '' } });
    expect(identify).toHaveBeenCalledTimes(2);
  });
});
