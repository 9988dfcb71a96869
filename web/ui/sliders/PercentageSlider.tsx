import { Input } from '../components/controls';
import { Slider, type SliderType } from './Slider';
import { typedPercentage } from './slider_math';

export type PercentageSide = 'long' | 'short' | 'none';

export interface PercentageSliderProps {
  side?: PercentageSide;
  value: number;
  onChange: (value: number) => void;
  setIsPercentageInput?: (typing: boolean) => void;
  disabled?: boolean;
  dataTestId?: string;
}

const SLIDER_TYPE: Record<PercentageSide, SliderType> = { long: 'green', short: 'red', none: 'neutral' };

/** The size slider of the order forms: a slider beside a small percentage field. */
export function PercentageSlider({ side = 'none', value, onChange, setIsPercentageInput, disabled, dataTestId }: PercentageSliderProps) {
  return (
    <div className="flex items-center gap-2">
      <Slider type={SLIDER_TYPE[side]} value={value} onValueChange={onChange} disabled={disabled} dataTestId={dataTestId} className="flex-1" />
      <Input
        variant="dark"
        size="sm"
        frameClassName="w-16 shrink-0"
        className="text-right tabular-nums"
        placeholder="0"
        inputMode="numeric"
        rightSlot={<span className="text-muted">%</span>}
        data-testid="percentage-slider-input"
        disabled={disabled}
        value={value === 0 ? '' : String(value)}
        onChange={(e) => {
          const next = typedPercentage(e.target.value);
          if (next !== null) onChange(next);
        }}
        onFocus={() => setIsPercentageInput?.(true)}
        onBlur={() => setIsPercentageInput?.(false)}
      />
    </div>
  );
}
PercentageSlider.displayName = 'PercentageSlider';
