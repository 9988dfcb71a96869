// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import type { ChartDatafeed } from '../model/datafeed';
import { historyOwnerKey, loadChartingLibrary, PLUS_BUTTON_LINE_ACTION, tradeRoute, widgetOptions, type WidgetOptionInputs } from './chart_widget';

const inputs = (over: Partial<WidgetOptionInputs> = {}): WidgetOptionInputs => ({
  host: 'https://assets.example/',
  pageOrigin: 'https://app.example',
  pageHostName: 'app.example',
  theme: 'dark',
  palette: { paneBg: '#121218', up: '#1DEA99', down: '#F05562', inkText: '#F3F3F3' },
  datafeed: {} as ChartDatafeed,
  interval: '15',
  symbol: 'BTC',
  viewportWidth: 1440,
  timeZone: { timezone: 'Europe/London' },
  showQuickLimitOrder: () => true,
  customIndicators: async () => [],
  ...over,
});

describe('widget options', () => {
  it('points at the pinned library path and carries the page settings', () => {
    const o = widgetOptions(inputs({ savedData: { charts: [] } }));
    expect(o).toMatchObject({
      container: 'tv-price-chart',
      library_path: 'https://assets.example/fe/charting_library/30.0.0/',
      custom_css_url: 'https://app.example/tradingview.css',
      interval: '15',
      symbol: 'BTC',
      saved_data: { charts: [] },
      timezone: 'Europe/London',
      loading_screen: { backgroundColor: '#121218', foregroundColor: '#121218' },
    });
    expect(o.overrides).toBe(o.settings_overrides);
    expect(o.overrides['mainSeriesProperties.candleStyle.downColor']).toBe('#F05562');
    expect(o.disabled_features).toHaveLength(26);
    expect(o.enabled_features[0]).toBe('iframe_loading_compatibility_mode');
  });

  it('drops the iframe mode on a localhost page and the layout and fullscreen buttons below 1170 px', () => {
    const o = widgetOptions(inputs({ pageHostName: 'localhost', viewportWidth: 1169 }));
    expect(o.enabled_features).not.toContain('iframe_loading_compatibility_mode');
    expect(o.disabled_features).toEqual(expect.arrayContaining(['header_layouttoggle', 'header_fullscreen_button']));
    expect(widgetOptions(inputs({ viewportWidth: 1170 })).disabled_features).not.toContain('header_layouttoggle');
  });

  it('removes the crosshair line action from the context menu only while quick limit orders are on', async () => {
    const items = [{ id: PLUS_BUTTON_LINE_ACTION }, { id: 'other' }];
    let on = true;
    const o = widgetOptions(inputs({ showQuickLimitOrder: () => on }));
    expect(await o.context_menu.items_processor(items)).toEqual([{ id: 'other' }]);
    on = false;
    expect(await o.context_menu.items_processor(items)).toEqual(items);
  });

  it('writes owner keys and routes as the page reads them', () => {
    expect(historyOwnerKey(0, 'BTC', '60', 'main')).toBe('[0,"BTC","60","main"]');
    expect(tradeRoute('ETH/USDC')).toBe('/trade/ETH_USDC');
  });
});

/** A document whose scripts only record what was asked of them. */
function fakeDocument(view: Record<string, unknown> = {}) {
  const scripts: Record<string, unknown>[] = [];
  const doc = {
    defaultView: view,
    createElement: () => ({}) as Record<string, unknown>,
    head: { appendChild: (s: Record<string, unknown>) => scripts.push(s) },
  };
  return { doc: doc as unknown as Document, scripts: scripts as unknown as { src: string; integrity?: string; crossOrigin?: string; onload: () => void; onerror: () => void }[] };
}

describe('library loader', () => {
  it('is off without a host', async () => {
    await expect(loadChartingLibrary('', '')).rejects.toThrow('Charting library is off');
  });

  it('loads the script from the pinned path with the integrity hash and answers the widget constructor', async () => {
    const ctor = vi.fn();
    const { doc, scripts } = fakeDocument({ TradingView: { widget: ctor } });
    const done = loadChartingLibrary('https://a.example', 'sha384-abc', doc);
    expect(scripts[0]).toMatchObject({ src: 'https://a.example/fe/charting_library/30.0.0/charting_library.js', integrity: 'sha384-abc', crossOrigin: 'anonymous' });
    scripts[0].onload();
    await expect(done).resolves.toBe(ctor);
    // loaded once: a second mount gets the same constructor without a second script
    await expect(loadChartingLibrary('https://a.example', 'sha384-abc', doc)).resolves.toBe(ctor);
    expect(scripts).toHaveLength(1);
  });

  it('fails on a script error or when the script registers no widget, and may then be tried again', async () => {
    const { doc, scripts } = fakeDocument();
    const first = loadChartingLibrary('https://b.example', '', doc);
    expect(scripts[0].integrity).toBeUndefined();
    scripts[0].onerror();
    await expect(first).rejects.toThrow(/failed to load/);
    const second = loadChartingLibrary('https://b.example', '', doc);
    expect(scripts).toHaveLength(2);
    scripts[1].onload();
    await expect(second).rejects.toThrow(/did not register/);
  });
});
