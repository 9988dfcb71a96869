// The toolbar of the trade grid's edit mode: presets, the panel menu and "done".
import { Analytics } from '../../services/analytics';
import { useAppState } from '../../core/state/app_state';
import { selectIsCurrentMarketSpot } from '../../core/state/market_selectors';
import { Button } from '../../ui/components/Button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { panelLabel } from './PanelFrame';
import { choosePreset, setPanelShown, type TradeGridState } from './trade_grid';
import { PRESET_LABEL_KEYS, type TradeLayoutPreset } from '../../services/layout/trade_layouts';

const PRESET_TEXTS: Record<TradeLayoutPreset, string> = { classic: 'Classic', marketFocused: 'Market focused', swap: 'Swap', custom: 'Custom' };

export function EditLayoutToolbar({ grid }: { grid: Pick<TradeGridState, 'preset' | 'availablePanels' | 'isPanelShown'> }) {
  const isSpot = useAppState((s) => selectIsCurrentMarketSpot(s));
  const presets: TradeLayoutPreset[] = isSpot ? ['classic', 'marketFocused', 'swap'] : ['classic', 'marketFocused'];
  return (
    <div
      className="fixed bottom-4 left-1/2 z-50 flex -translate-x-1/2 items-center gap-2 rounded-[10px] bg-elevated px-3 py-2 shadow-lg"
      data-testid="edit-layout-toolbar"
    >
      <span className="text-sm font-medium text-dim">{tr('edit_layout', 'Edit layout')}</span>
      {presets.map((preset) => (
        <Button
          key={preset}
          size="sm"
          variant={grid.preset === preset ? 'primary' : 'neutral'}
          aria-pressed={grid.preset === preset}
          dataTestId={`layout-preset-${preset}`}
          text={tr(PRESET_LABEL_KEYS[preset], PRESET_TEXTS[preset])}
          onClick={() => choosePreset(preset)}
        />
      ))}
      <DropdownMenu>
        <DropdownMenuTrigger size="sm" text={tr('enabled_panels', 'Enabled panels')} dataTestId="enabled-panels" />
        <DropdownMenuContent>
          {grid.availablePanels.map((panel) => (
            <DropdownMenuItem
              key={panel}
              text={panelLabel(panel)}
              selected={grid.isPanelShown(panel)}
              dataTestId={`enabled-panel-${panel}`}
              onSelect={(event) => {
                event.preventDefault();
                setPanelShown(panel, !grid.isPanelShown(panel));
              }}
            />
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <Button
        size="sm"
        variant="neutral"
        text={tr('done', 'Done')}
        dataTestId="edit-layout-done"
        onClick={() => {
          useAppState.getState().setPreference('customizableEditMode', false);
          Analytics.track(Analytics.Constants.Events.SETTINGS_CHANGED, { setting: 'customizableEditMode', value: false });
        }}
      />
    </div>
  );
}
EditLayoutToolbar.displayName = 'EditLayoutToolbar';
