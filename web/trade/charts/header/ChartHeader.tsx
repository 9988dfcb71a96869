// The header shared by every chart view: section tabs, the view switch (advanced, built-in,
// depth), the resolution bar with its "More" menu, the built-in chart's style menu, the chart
// elements menu and the screenshot menu.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../../services/analytics';
import { usePreference } from '../../../core/state/preference_hooks';
import { PillTabs } from '../../../ui/components/PillTabs';
import { Icon } from '../../../ui/icons/Icon';
import { toastError, toastSuccess } from '../../../ui/components/toasts';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../../ui/menus/menus';
import { useChartPreferences } from '../chart_preferences';
import { RESOLUTION_LABELS, SUPPORTED_RESOLUTIONS, type ChartResolution } from '../model/chart_ticker';
import type { ChartWidget } from '../widget/chart_widget';
import { CompareMenu, IndicatorsMenu, WidgetChartTypeMenu } from './WidgetTools';
import { availableSections, chartElements, KLINE_STYLES, klineStyleOf, LAYOUT_ROWS, moreLabel, orderedTimeframes, screenshotFileName, toggleTimeframe, type ChartSection, type SectionContext } from './header_model';

const SECTION_LABELS: Record<string, string> = { price: 'Price', funding: 'Funding', details: 'Details', financials: 'Financials', dividends: 'Dividends' };

export interface ChartHeaderProps {
  section: ChartSection;
  onSection: (section: ChartSection) => void;
  market: SectionContext;
  canTrade: boolean;
  isMobile?: boolean;
  fullscreen?: boolean;
  onFullscreen?: () => void;
  /** PNG data URL of the chart on screen, or null when there is none */
  screenshot?: () => Promise<string | null>;
  now?: () => number;
  /** the advanced widget once it runs, for its Compare, Indicators and chart-type tools */
  widget?: ChartWidget | null;
  /**
   * Whether the advanced chart can run (a library host is configured). Without it the built-in
   * chart draws the price, so the switch offers neither the advanced chart nor its layouts.
   */
  advancedAvailable?: boolean;
}

/** How far one press of a scroll button moves the phone's timeframe bar. */
export const MOBILE_SCROLL_STEP_PX = 120;

async function pngBlob(dataUrl: string): Promise<Blob> {
  return (await fetch(dataUrl)).blob();
}

export function ChartHeader(props: ChartHeaderProps) {
  const { t } = useTranslation();
  const { chart, setChartPreference } = useChartPreferences();
  const [resolution, setResolution] = usePreference('candlestickResolution');
  const advanced = props.advancedAvailable ?? true;
  const view = props.section === 'depth' ? 'depth' : chart.chartProvider === 'klinecharts' || !advanced ? 'kline' : 'tradingview';
  const priceLike = props.section === 'price' || props.section === 'depth';
  const tabs = availableSections(props.market);
  const tabValue = props.section === 'depth' ? 'price' : props.section;

  const chooseView = (v: 'tradingview' | 'kline' | 'depth') => {
    if (v === 'depth') {
      Analytics.track(Events.CHART_TAB_CHANGED, { display: 'depth' });
      props.onSection('depth');
      return;
    }
    Analytics.track(Events.TRADING_CHART_CHANGED, { display: v });
    setChartPreference('chartProvider', v === 'kline' ? 'klinecharts' : 'tradingview');
    props.onSection('price');
  };

  const barRef = useRef<HTMLDivElement>(null);
  const scrollBar = (dx: number) => barRef.current?.scrollBy({ left: dx, behavior: 'smooth' });
  const displayed = orderedTimeframes(chart.displayedTimeframes);
  const more = SUPPORTED_RESOLUTIONS.filter((r) => !displayed.includes(r));

  const save = async () => {
    try {
      const url = await props.screenshot?.();
      if (!url) throw new Error('No chart');
      const a = document.createElement('a');
      a.href = url;
      a.download = screenshotFileName((props.now ?? Date.now)());
      document.body.appendChild(a);
      a.click();
      a.remove();
      toastSuccess({ title: 'Screenshot saved' });
    } catch (error) {
      console.error('Unable to save screenshot', error);
      toastError({ title: 'Unable to save screenshot' });
    }
  };
  const copy = async () => {
    try {
      const url = await props.screenshot?.();
      if (!url) throw new Error('No chart');
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': await pngBlob(url) })]);
      toastSuccess({ title: 'Copied to clipboard' });
    } catch (error) {
      console.error('Unable to copy screenshot', error);
      toastError({ title: 'Unable to copy screenshot' });
    }
  };

  return (
    <div className="flex flex-col gap-1 text-xs" data-testid="chart-header">
      {!props.isMobile && !props.fullscreen && (
        <PillTabs
          items={tabs.map((id) => ({ id, label: SECTION_LABELS[id], dataTestId: `chart-tab-${id}` }))}
          value={tabValue}
          onChange={(id) => {
            Analytics.track(Events.CHART_TAB_CHANGED, { display: id });
            props.onSection(id);
          }}
        />
      )}
      {priceLike && (
        <div className="flex items-center gap-1">
          <div ref={barRef} className={props.isMobile ? 'flex min-w-0 flex-1 items-center gap-1 overflow-x-auto whitespace-nowrap' : 'flex flex-wrap items-center gap-1'} data-testid="chart-controls-bar">
            <div className="flex gap-1" data-testid="chart-view-controls">
              {(
                [
                  ['tradingview', 'TradingView'],
                  ['kline', 'Original'],
                  ['depth', 'Depth'],
                ] as const
              ).filter(([v]) => advanced || v !== 'tradingview').map(([v, label]) => (
                <button key={v} type="button" data-testid={`chart-view-${v}`} aria-pressed={view === v} onClick={() => chooseView(v)}>
                  {label}
                </button>
              ))}
            </div>
            {advanced && (
              <DropdownMenu>
                <span title={view !== 'tradingview' ? t('use_tradingview') : undefined}>
                  <DropdownMenuTrigger text="Layout" dataTestId="chart-layout-dropdown" disabled={view !== 'tradingview'} />
                </span>
                <DropdownMenuContent>
                  {LAYOUT_ROWS.flat().map(([key, label]) => (
                    <DropdownMenuItem
                      key={key}
                      text={label}
                      selected={chart.chartLayout === key}
                      onSelect={() => {
                        setChartPreference('chartLayout', key);
                        Analytics.track(Events.TRADINGVIEW_MULTILAYOUT_CHANGED, { layout: key });
                      }}
                    />
                  ))}
                </DropdownMenuContent>
              </DropdownMenu>
            )}
            <button
              type="button"
              data-testid="chart-fullscreen"
              aria-label="Fullscreen"
              disabled={view === 'depth'}
              title={view === 'depth' ? t('fullscreen_not_available') : undefined}
              onClick={props.onFullscreen}
              className="inline-flex items-center"
            >
              <Icon name="fullscreen" className="h-4 w-4" />
            </button>
            {view !== 'depth' && (
              <>
                <div className="flex gap-1" data-testid="chart-resolution-bar">
                  {displayed.map((r) => (
                    <button key={r} type="button" data-testid={`chart-resolution-${r}`} aria-pressed={resolution === r} onClick={() => setResolution(r)}>
                      {RESOLUTION_LABELS[r as ChartResolution] ?? r}
                    </button>
                  ))}
                  <DropdownMenu>
                    <DropdownMenuTrigger text={moreLabel(resolution, displayed, 'More')} dataTestId="chart-resolution-more" />
                    <DropdownMenuContent>
                      <div className="grid grid-cols-4 gap-1 p-1">
                        {more.map((r) => (
                          <button key={r} type="button" data-testid={`chart-resolution-more-${r}`} aria-pressed={resolution === r} onClick={() => setResolution(r)}>
                            {RESOLUTION_LABELS[r]}
                          </button>
                        ))}
                      </div>
                      <div className="p-1">Displayed timeframes</div>
                      <div className="grid grid-cols-4 gap-1 p-1">
                        {SUPPORTED_RESOLUTIONS.map((r) => (
                          <button key={r} type="button" aria-pressed={displayed.includes(r)} onClick={() => setChartPreference('displayedTimeframes', toggleTimeframe(chart.displayedTimeframes, r))}>
                            {RESOLUTION_LABELS[r]}
                          </button>
                        ))}
                      </div>
                    </DropdownMenuContent>
                  </DropdownMenu>
                </div>
                {view === 'kline' && (
                  <DropdownMenu>
                    <DropdownMenuTrigger text={KLINE_STYLES.find(([v]) => v === klineStyleOf(chart.chartType))?.[1] ?? 'Candles'} dataTestId="kline-style-dropdown-trigger" />
                    <DropdownMenuContent>
                      {KLINE_STYLES.map(([v, label]) => (
                        <DropdownMenuItem key={v} text={label} dataTestId={`kline-style-${v}`} selected={klineStyleOf(chart.chartType) === v} onSelect={() => setChartPreference('chartType', v)} />
                      ))}
                    </DropdownMenuContent>
                  </DropdownMenu>
                )}
                {view === 'tradingview' && props.widget && (
                  <>
                    <CompareMenu widget={props.widget} />
                    <IndicatorsMenu widget={props.widget} />
                    <WidgetChartTypeMenu />
                  </>
                )}
                <ChartElementsMenu isSpot={props.market.isSpot} canTrade={props.canTrade} />
                <DropdownMenu>
                  <DropdownMenuTrigger text="Screenshot" dataTestId="chart-screenshot-menu" />
                  <DropdownMenuContent>
                    <DropdownMenuItem text="Copy screenshot" dataTestId="chart-screenshot-copy" onSelect={() => void copy()} />
                    <DropdownMenuItem text="Save screenshot" dataTestId="chart-screenshot-save" onSelect={() => void save()} />
                  </DropdownMenuContent>
                </DropdownMenu>
              </>
            )}
          </div>
          {props.isMobile && (
            <>
              <DropdownMenu>
                <DropdownMenuTrigger text={view === 'kline' ? 'Original' : 'TradingView'} dataTestId="chart-provider-menu" />
                <DropdownMenuContent>
                  {advanced && <DropdownMenuItem text="TradingView" dataTestId="chart-provider-tradingview" selected={view === 'tradingview'} onSelect={() => chooseView('tradingview')} />}
                  <DropdownMenuItem text="Original" dataTestId="chart-provider-kline" selected={view === 'kline'} onSelect={() => chooseView('kline')} />
                </DropdownMenuContent>
              </DropdownMenu>
              <button type="button" aria-label="Scroll left" data-testid="chart-bar-scroll-left" onClick={() => scrollBar(-MOBILE_SCROLL_STEP_PX)}>
                ‹
              </button>
              <button type="button" aria-label="Scroll right" data-testid="chart-bar-scroll-right" onClick={() => scrollBar(MOBILE_SCROLL_STEP_PX)}>
                ›
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
ChartHeader.displayName = 'ChartHeader';

function ChartElementsMenu({ isSpot, canTrade }: { isSpot: boolean; canTrade: boolean }) {
  const { chart, setChartPreference } = useChartPreferences();
  const [showBuySellMarks, setMarks] = usePreference('showBuySellMarks');
  const [showOrderLines, setOrderLines] = usePreference('showOrderLines');
  const [showPositionLine, setPositionLine] = usePreference('showPositionLine');
  const [showLiquidationLine, setLiquidationLine] = usePreference('showLiquidationLine');
  const [showMarkPriceChartLine, setMarkLine] = usePreference('showMarkPriceChartLine');
  const [showRawPrices, setRaw] = usePreference('showRawPrices');
  const [showMarkPriceCandles, setMarkCandles] = usePreference('showMarkPriceCandles');
  const values: Record<string, boolean> = {
    showQuickMarketOrder: chart.showQuickMarketOrder,
    showQuickLimitOrder: chart.showQuickLimitOrder,
    showBuySellMarks,
    showOrderLines,
    showPositionLine,
    showLiquidationLine,
    showMarkPriceChartLine,
    chartLineStyle: chart.chartLineStyle === 'classic',
    showRawPrices,
    showMarkPriceCandles,
  };
  const change = (key: string, setting: string, value: boolean) => {
    Analytics.track(Events.SETTINGS_CHANGED, { setting, value });
    switch (key) {
      case 'showQuickMarketOrder':
      case 'showQuickLimitOrder':
        return setChartPreference(key, value);
      case 'chartLineStyle':
        return setChartPreference('chartLineStyle', value ? 'classic' : 'v3');
      case 'showBuySellMarks':
        return setMarks(value);
      case 'showOrderLines':
        return setOrderLines(value);
      case 'showPositionLine':
        setPositionLine(value);
        if (!value) setLiquidationLine(false);
        return;
      case 'showLiquidationLine':
        return setLiquidationLine(value);
      case 'showMarkPriceChartLine':
        return setMarkLine(value);
      case 'showRawPrices':
        setRaw(value);
        if (value) setMarkCandles(false);
        return;
      case 'showMarkPriceCandles':
        setMarkCandles(value);
        if (value) setRaw(false);
        return;
    }
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger text="Chart elements" dataTestId="chart-elements-menu" />
      <DropdownMenuContent>
        {chartElements({ isSpot, canTrade, showPositionLine }).map((row) => (
          <DropdownMenuItem key={row.setting} text={row.label} disabled={row.disabled} selected={values[row.key]} dataTestId={`chart-element-${row.setting}`} onSelect={() => change(row.key, row.setting, !values[row.key])} />
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
ChartElementsMenu.displayName = 'ChartElementsMenu';
