// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../../core/state/app_state';
import { chartPreferencesStore } from '../chart_preferences';
import { FakeWidget } from '../testing/fake_widget';
import { ChartHeader } from './ChartHeader';

const perp = { isSpot: false, isStock: false, isEtf: false, swapLayout: false };

function prefs() {
  return useAppState.getState().preferences;
}

describe('chart header', () => {
  beforeEach(() => {
    localStorage.clear();
    chartPreferencesStore.getState().reload();
    useAppState.getState().setPreference('candlestickResolution', '5');
  });
  afterEach(cleanup);

  it('switches the view: the built-in chart and back store the provider, depth changes the section', () => {
    const onSection = vi.fn();
    render(<ChartHeader section="price" onSection={onSection} market={perp} canTrade />);
    fireEvent.click(screen.getByTestId('chart-view-kline'));
    expect(chartPreferencesStore.getState().chart.chartProvider).toBe('klinecharts');
    expect(JSON.parse(localStorage.getItem('layoutPreferences') ?? '{}').chartProvider).toBe('klinecharts');
    fireEvent.click(screen.getByTestId('chart-view-depth'));
    expect(onSection).toHaveBeenLastCalledWith('depth');
    fireEvent.click(screen.getByTestId('chart-view-tradingview'));
    expect(chartPreferencesStore.getState().chart.chartProvider).toBe('tradingview');
    expect(onSection).toHaveBeenLastCalledWith('price');
  });

  it('without an advanced chart host: the built-in chart is the view, the advanced choice and its layouts are not offered', () => {
    chartPreferencesStore.getState().setChartPreference('chartProvider', 'tradingview');
    const view = render(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade advancedAvailable={false} />);
    expect(screen.queryByTestId('chart-view-tradingview')).toBeNull();
    expect(screen.queryByTestId('chart-layout-dropdown')).toBeNull();
    expect(screen.getByTestId('chart-view-kline').getAttribute('aria-pressed')).toBe('true');
    // the built-in chart's own style menu is there
    expect(screen.getByTestId('kline-style-dropdown-trigger')).toBeTruthy();
    view.rerender(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade advancedAvailable={false} isMobile />);
    fireEvent.keyDown(screen.getByTestId('chart-provider-menu'), { key: 'Enter' });
    expect(screen.queryByTestId('chart-provider-tradingview')).toBeNull();
    expect(screen.getByTestId('chart-provider-menu').textContent).toContain('Original');
  });

  it('draws the fullscreen button with the kit icon, not a font glyph', () => {
    render(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade />);
    const button = screen.getByTestId('chart-fullscreen');
    expect(button.querySelector('[data-icon="fullscreen"] svg')).toBeTruthy();
    expect(button.textContent).toBe('');
  });

  it('shows the displayed timeframes in resolution order and sets the resolution preference', () => {
    chartPreferencesStore.getState().setChartPreference('displayedTimeframes', ['240', '5', '60']);
    render(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade />);
    const buttons = screen.getByTestId('chart-resolution-bar').querySelectorAll('[data-testid^="chart-resolution-"]:not([data-testid="chart-resolution-more"])');
    expect([...buttons].map((b) => b.textContent)).toEqual(['5m', '1h', '4h']);
    fireEvent.click(screen.getByTestId('chart-resolution-60'));
    expect(prefs().candlestickResolution).toBe('60');
    expect(screen.getByTestId('chart-resolution-60').getAttribute('aria-pressed')).toBe('true');
  });

  it('has no resolution bar on depth and no funding tab on a spot market', () => {
    render(<ChartHeader section="depth" onSection={() => {}} market={{ ...perp, isSpot: true }} canTrade />);
    expect(screen.queryByTestId('chart-resolution-bar')).toBeNull();
    expect(screen.queryByTestId('chart-tab-funding')).toBeNull();
    expect(screen.getByTestId('chart-fullscreen')).toHaveProperty('disabled', true);
  });

  it('offers the widget\'s tools only beside a running widget, and on a phone ends the bar with the provider menu', () => {
    const widget = new FakeWidget().api();
    const view = render(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade widget={widget} />);
    expect(screen.getByTestId('chart-compare-menu')).toBeTruthy();
    expect(screen.getByTestId('chart-indicators-menu')).toBeTruthy();
    expect(screen.queryByTestId('chart-provider-menu')).toBeNull();
    view.rerender(<ChartHeader section="price" onSection={() => {}} market={perp} canTrade widget={null} isMobile />);
    expect(screen.queryByTestId('chart-compare-menu')).toBeNull();
    expect(screen.queryByTestId('chart-tab-price')).toBeNull();
    expect(screen.getByTestId('chart-provider-menu').textContent).toContain('TradingView');
    expect(screen.getByTestId('chart-bar-scroll-right')).toBeTruthy();
  });
});
