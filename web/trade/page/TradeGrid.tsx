// The desktop trade page's grid: the active layout of the container's width class on a 28-column
// grid, editable (drag by the frame's overlay, eight resize handles) only in edit mode. The end of
// a drag or resize commits the layouts as "custom".
import { createContext, Suspense, useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from 'react';
import GridLayout, { useContainerWidth, type Layout, type LayoutItem } from 'react-grid-layout';
import 'react-grid-layout/css/styles.css';
import { useLocation } from 'react-router';
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { SkeletonParagraph } from '../../ui/components/loaders';
import { tr } from '../../ui/i18n';
import { TRADE_SCROLLED_PX, useReportFrameScrolled } from '../../services/frame/PageContainer';
import { EditLayoutToolbar } from './EditLayoutToolbar';
import { layoutPreferencesStore } from '../../services/layout/layout_preferences';
import { PanelFrame } from './PanelFrame';
import { tradePanels } from './panel_registry';
import { commitCustomLayouts, setPanelShown, useTradeGrid } from './trade_grid';
import { GRID_COLUMNS, GRID_MARGIN, GRID_ROW_HEIGHT, gridStrides, handleMagnet, repairTablesHeight, widthClassOf, type GridItem, type WidthClass } from '../../services/layout/trade_layouts';
import { isTradePanelId } from '../../services/layout/trade_panels';
import './trade_grid.css';

const RESIZE_HANDLES = ['s', 'w', 'e', 'n', 'sw', 'nw', 'se', 'ne'] as const;
const GRID_CONFIG = { cols: GRID_COLUMNS, rowHeight: GRID_ROW_HEIGHT, margin: [GRID_MARGIN, GRID_MARGIN] as const, containerPadding: [0, 0] as const };
const DRAG_HANDLE = '.panel-drag-overlay';
const DRAG_CANCEL = '.panel-remove';

export interface TradeGridHost {
  widthClass: WidthClass;
  /** Without an order entry panel the position and order action forms always open as dialogs. */
  actionFormsAsDialogs: boolean;
}

export const TradeGridHostContext = createContext<TradeGridHost>({ widthClass: 'desktop', actionFormsAsDialogs: false });

/** Stored layouts repaired once per mount: the tables panel keeps a minimum height of 6 rows. */
function useRepairedTablesHeight(): void {
  useEffect(() => {
    const state = layoutPreferencesStore.getState();
    const fixed = repairTablesHeight(state.layoutPreferences.desktopTradeViewLayoutsV3);
    if (fixed) state.setLayoutPreference('desktopTradeViewLayoutsV3', fixed);
  }, []);
}

/** Shows the positions and orders panel when the navigation asks to reveal the user's orders. */
function useRevealUserOrders(shown: boolean): void {
  const { state } = useLocation();
  const reveal = !!(state as { revealUserOrders?: unknown } | null)?.revealUserOrders;
  useEffect(() => {
    if (reveal && !shown) setPanelShown('UserPositionsAndOrderTables', true);
  }, [reveal, shown]);
}

const HANDLE_SELECTOR = '.react-resizable-handle';

function resetHandles(item: Element | null): void {
  item?.querySelectorAll<HTMLElement>(HANDLE_SELECTOR).forEach((handle) => {
    handle.style.setProperty('--mag', '1');
    handle.style.setProperty('--mx', '0px');
    handle.style.setProperty('--my', '0px');
  });
}

/** Scales the resize handles of the item under the pointer by distance and pulls the nearest corner. */
function useHandleMagnet(active: boolean, busy: () => boolean) {
  const current = useRef<Element | null>(null);
  const onPointerMove = useCallback(
    (event: ReactPointerEvent<HTMLDivElement>) => {
      if (!active || busy()) return;
      const item = (event.target as Element).closest('.react-grid-item');
      if (item !== current.current) {
        resetHandles(current.current);
        current.current = item;
      }
      if (!item) return;
      const handles = [...item.querySelectorAll<HTMLElement>(HANDLE_SELECTOR)];
      const centres = handles.map((handle) => {
        const box = handle.getBoundingClientRect();
        const axis = [...handle.classList].find((c) => c.startsWith('react-resizable-handle-'))?.slice('react-resizable-handle-'.length) ?? '';
        return { corner: axis.length === 2, x: box.left + box.width / 2, y: box.top + box.height / 2 };
      });
      handleMagnet({ x: event.clientX, y: event.clientY }, centres).forEach((values, index) => {
        handles[index].style.setProperty('--mag', values.mag);
        handles[index].style.setProperty('--mx', values.mx);
        handles[index].style.setProperty('--my', values.my);
      });
    },
    [active, busy],
  );
  const onPointerLeave = useCallback(() => {
    resetHandles(current.current);
    current.current = null;
  }, []);
  return { onPointerMove, onPointerLeave };
}

const sameBox = (a: LayoutItem | null, b: LayoutItem | null) => !!a && !!b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

export function TradeGrid() {
  const grid = useTradeGrid();
  const editMode = useAppState((s) => s.preferences.customizableEditMode);
  const { width, containerRef, mounted } = useContainerWidth({ measureBeforeMount: true });
  const widthClass = widthClassOf(width);
  const layout = grid.layouts[widthClass];
  const [live, setLive] = useState<{ i: string; w: number; h: number } | null>(null);
  const gesture = useRef<{ widthClass: WidthClass } | null>(null);
  const [scrolled, setScrolled] = useState(false);
  const reportScrolled = useReportFrameScrolled();

  useRepairedTablesHeight();
  useRevealUserOrders(grid.isPanelShown('UserPositionsAndOrderTables'));
  const magnet = useHandleMagnet(editMode, () => gesture.current !== null);

  const start = useCallback(
    (_: Layout, __: LayoutItem | null, item: LayoutItem | null) => {
      gesture.current = { widthClass };
      if (item) setLive({ i: item.i, w: item.w, h: item.h });
    },
    [widthClass],
  );
  const move = useCallback((_: Layout, __: LayoutItem | null, item: LayoutItem | null) => {
    if (item) setLive({ i: item.i, w: item.w, h: item.h });
  }, []);
  const stop = useCallback(
    (next: Layout, before: LayoutItem | null, after: LayoutItem | null) => {
      const started = gesture.current;
      gesture.current = null;
      setLive(null);
      if (!started || started.widthClass !== widthClass || sameBox(before, after)) return;
      commitCustomLayouts(grid.snapshot({ widthClass, items: next as readonly GridItem[] }));
    },
    [grid, widthClass],
  );

  const strides = gridStrides(width);
  const style = { '--col-stride': `${strides.col}px`, '--row-stride': `${strides.row}px` } as CSSProperties;
  const showNewsButton = editMode && !grid.showMarketNews;

  return (
    <TradeGridHostContext.Provider value={{ widthClass, actionFormsAsDialogs: !layout.some((item) => item.i === 'PlaceOrder') }}>
      <div
        className="trade-grid-scroll min-h-0 flex-1 overflow-auto"
        data-testid="trade-grid-scroll"
        data-scrolled={scrolled || undefined}
        // the scroll area begins under the top bar and ends over the footer, so the panels never
        // slide behind the navigation bar or the banner
        style={{ marginTop: 'var(--trade-pad-top, 0px)', marginBottom: 'var(--trade-pad-bottom, 0px)' }}
        onScroll={(event) => {
          const next = (event.target as HTMLElement).scrollTop > TRADE_SCROLLED_PX;
          setScrolled(next);
          reportScrolled(next);
        }}
      >
        {showNewsButton && (
          <div className="flex justify-center py-1">
            <Button
              size="sm"
              variant="neutral"
              startIcon="plus"
              text={tr('market_news', 'Market news')}
              dataTestId="add-market-news"
              onClick={() => {
                setPanelShown('MarketNews', true);
                Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'showMarketNews', value: true });
              }}
            />
          </div>
        )}
        <div
          ref={containerRef}
          className="trade-grid relative"
          data-testid="trade-grid"
          data-width-class={widthClass}
          data-editing={editMode || undefined}
          style={style}
          {...magnet}
        >
          {editMode && <div className="trade-grid-backdrop" aria-hidden />}
          {mounted && (
            <GridLayout
              width={width}
              layout={layout}
              gridConfig={GRID_CONFIG}
              dragConfig={{ enabled: editMode, handle: DRAG_HANDLE, cancel: DRAG_CANCEL }}
              resizeConfig={{ enabled: editMode, handles: RESIZE_HANDLES }}
              onDragStart={start}
              onDrag={move}
              onDragStop={stop}
              onResizeStart={start}
              onResize={move}
              onResizeStop={stop}
            >
              {layout.map((item) => {
                const id = item.i;
                const Panel = isTradePanelId(id) ? tradePanels[id] : null;
                const size = live && live.i === id ? live : item;
                return (
                  <div key={id} data-testid={`grid-item-${id}`}>
                    <PanelFrame id={id} editMode={editMode} width={size.w} height={size.h}>
                      {/* a panel still loading its code waits in its own frame; the rest of the page stays */}
                      {Panel && (
                        <Suspense fallback={<SkeletonParagraph className="p-3" />}>
                          <Panel />
                        </Suspense>
                      )}
                    </PanelFrame>
                  </div>
                );
              })}
            </GridLayout>
          )}
        </div>
      </div>
      {editMode && <EditLayoutToolbar grid={grid} />}
    </TradeGridHostContext.Provider>
  );
}
TradeGrid.displayName = 'TradeGrid';
