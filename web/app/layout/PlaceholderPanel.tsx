// What a trade panel shows until its real component is registered.
import type { TradePanelId } from './trade_panels';

export function PlaceholderPanel({ id }: { id: TradePanelId }) {
  return (
    <div data-testid={`panel-placeholder-${id}`} className="flex h-full w-full items-center justify-center text-xs text-neutral-500">
      {id}
    </div>
  );
}
PlaceholderPanel.displayName = 'PlaceholderPanel';
