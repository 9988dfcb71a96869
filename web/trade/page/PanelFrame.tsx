// The frame of one trade panel. In edit mode an overlay (the drag handle) covers the panel with a
// pill naming it and its live size, and a button that hides it.
import type { ReactNode } from 'react';
import { Icon } from '../../ui/icons/Icon';
import { tr } from '../../ui/i18n';
import { setPanelShown } from './trade_grid';
import { isTradePanelId, PANEL_LABEL_KEYS } from '../../services/layout/trade_panels';

export function panelLabel(id: string): string {
  return isTradePanelId(id) ? tr(PANEL_LABEL_KEYS[id], id) : id;
}

export function PanelFrame({ id, editMode, width, height, children }: { id: string; editMode: boolean; width: number; height: number; children: ReactNode }) {
  const removeTestId = id === 'MarketNews' ? 'remove-market-news-strip' : `remove-panel-${id}`;
  return (
    <section className="panel-frame relative h-full w-full overflow-hidden rounded-[6px] bg-surface" data-testid={`panel-frame-${id}`}>
      {children}
      {editMode && (
        <div className="panel-drag-overlay absolute inset-0 z-10 flex cursor-grab items-start justify-between gap-2 px-6 py-1.5 active:cursor-grabbing">
          <span className="panel-pill inline-flex items-center gap-1.5 rounded-full px-2 py-0.5 text-xs font-medium uppercase tracking-caps" data-testid={`panel-pill-${id}`}>
            <Icon name="gripDots" className="h-3 w-3" />
            <span>{panelLabel(id).toUpperCase()}</span>
            <span className="font-mono text-muted" data-testid={`panel-size-${id}`}>
              {width}×{height}
            </span>
          </span>
          {isTradePanelId(id) && (
            <button
              type="button"
              className="panel-remove inline-flex h-5 w-5 items-center justify-center rounded-full"
              aria-label={`${tr('remove', 'Remove')} ${panelLabel(id)}`}
              data-testid={removeTestId}
              onClick={() => setPanelShown(id, false)}
            >
              <Icon name="x" className="h-3 w-3" />
            </button>
          )}
        </div>
      )}
    </section>
  );
}
PanelFrame.displayName = 'PanelFrame';
