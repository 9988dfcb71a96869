// The two typed date fields of an export range, and the preset buttons above them.
import { useRef } from 'react';
import { format } from 'date-fns';
import { useTranslation } from 'react-i18next';
import { datePattern } from '../../core/state/constants/date_patterns';
import { useAppState } from '../../core/state/app_state';
import { Input } from '../../ui/components/controls';
import { tr } from '../../ui/i18n';
import { DATE_TEXT_MAX_LENGTH, applyDateEdit, datePlaceholder, presetLabel, type DateOrder, type Day, type Preset } from './model';

export type RangeSide = 'from' | 'to';

export function useDateOrder(): DateOrder {
  return useAppState((s) => s.preferences.dateFormatting);
}

/** A day as MONTH_DAY_YEAR in the preferred order. */
export function useDayFormatter(): (day: Day) => string {
  const order = useDateOrder();
  return (day) => format(new Date(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10))), datePattern('MONTH_DAY_YEAR', order));
}

export interface DateRangeInputsProps {
  fromText: string;
  toText: string;
  maxDay: Day;
  onChange(side: RangeSide, text: string, day: Day | null): void;
  testIdPrefix?: string;
}

export function DateRangeInputs({ fromText, toText, maxDay, onChange, testIdPrefix = 'export' }: DateRangeInputsProps) {
  const order = useDateOrder();
  const texts = useRef({ from: fromText, to: toText });
  texts.current = { from: fromText, to: toText };
  const field = (side: RangeSide) => {
    const handle = (el: HTMLInputElement) => {
      const caretAtEnd = el.selectionStart === null || el.selectionStart >= el.value.length;
      const { text, day } = applyDateEdit({ previous: texts.current[side], typed: el.value, caretAtEnd, order, maxDay });
      onChange(side, text, day);
    };
    return (
      <Input
        data-testid={`${testIdPrefix}-date-${side}`}
        label={tr(side, side === 'from' ? 'From' : 'To')}
        placeholder={datePlaceholder(order)}
        inputMode="numeric"
        maxLength={DATE_TEXT_MAX_LENGTH}
        value={side === 'from' ? fromText : toText}
        onChange={(e) => handle(e.target)}
        onBlur={(e) => handle(e.target)}
      />
    );
  };
  return (
    <div className="grid grid-cols-2 gap-2">
      {field('from')}
      {field('to')}
    </div>
  );
}
DateRangeInputs.displayName = 'DateRangeInputs';

export function PresetButtons({ presets, value, onChange, testIdPrefix = 'export' }: { presets: readonly Preset[]; value: Preset; onChange(p: Preset): void; testIdPrefix?: string }) {
  const { t } = useTranslation();
  return (
    <div role="radiogroup" className="flex flex-wrap gap-2">
      {presets.map((p) => {
        const label = presetLabel(p);
        const text = 'text' in label ? label.text : t(label.key, label.values);
        return (
          <button
            key={p}
            type="button"
            role="radio"
            aria-checked={p === value}
            data-testid={`${testIdPrefix}-preset-${p}`}
            onClick={() => onChange(p)}
            className={`h-8 rounded-control px-3 text-sm ${p === value ? 'bg-ink text-bg' : 'bg-fill text-muted hover:text-ink'}`}
          >
            {text}
          </button>
        );
      })}
    </div>
  );
}
PresetButtons.displayName = 'PresetButtons';
