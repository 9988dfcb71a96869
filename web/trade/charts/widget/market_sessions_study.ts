// The "Market Sessions" custom study as the widget registers it: its description (plots, inputs,
// styles) and a per-bar step that the widget calls oldest bar first, live bars again as they change.
import { MARKET_SESSIONS_ID, sessionDay, TRADING_SESSIONS } from '../model/market_sessions';

export const MARKET_SESSIONS_NAME = 'Market Sessions';
const HIGH_LOW_INPUT = 'highLowLines';
/** 8 % opacity of the session colour for its background */
const BACKGROUND_ALPHA = '14';
/** the widget's plot type "line with breaks" */
const LINE_WITH_BREAKS = 9;

const sessionInput = (k: number) => `session${k}`;

/** The functions of the widget's script runtime the study reads. */
export interface StudyRuntime {
  Std: {
    time(context: unknown): number;
    high(context: unknown): number;
    low(context: unknown): number;
    isdwm?(context: unknown): boolean;
  };
}

interface SessionState {
  day: number | null;
  high: number;
  low: number;
}

/**
 * One bar of the study: per session the background index (0 inside, NaN outside), then per
 * session its running high and low (NaN outside or with the lines off).
 */
export class MarketSessionsRun {
  private states: SessionState[] = TRADING_SESSIONS.map(() => ({ day: null, high: -Infinity, low: Infinity }));
  private lastTime = -Infinity;

  step(time: number, high: number, low: number, intraday: boolean, enabled: readonly boolean[], highLowLines: boolean): number[] {
    if (time < this.lastTime) this.states = TRADING_SESSIONS.map(() => ({ day: null, high: -Infinity, low: Infinity }));
    this.lastTime = time;
    const backgrounds: number[] = [];
    const lines: number[] = [];
    TRADING_SESSIONS.forEach((session, k) => {
      const state = this.states[k];
      const day = intraday && enabled[k] !== false ? sessionDay(time, session) : null;
      if (day === null) {
        state.day = null;
        backgrounds.push(NaN);
        lines.push(NaN, NaN);
        return;
      }
      if (day !== state.day) {
        state.day = day;
        state.high = -Infinity;
        state.low = Infinity;
      }
      state.high = Math.max(state.high, high);
      state.low = Math.min(state.low, low);
      backgrounds.push(0);
      lines.push(highLowLines ? state.high : NaN, highLowLines ? state.low : NaN);
    });
    return [...backgrounds, ...lines];
  }
}

/** The study definition handed to the widget by `custom_indicators_getter`. */
export function marketSessionsStudy(runtime: StudyRuntime) {
  const plots: { id: string; type: string; palette?: string }[] = [];
  const styles: Record<string, { title: string; histogramBase?: number }> = {};
  const defaultStyles: Record<string, Record<string, unknown>> = {};
  const palettes: Record<string, unknown> = {};
  const defaultPalettes: Record<string, unknown> = {};
  TRADING_SESSIONS.forEach((s, k) => {
    const palette = `sessionPalette${k}`;
    plots.push({ id: `background${k}`, type: 'bg_colorer', palette });
    palettes[palette] = { colors: { 0: { name: s.title } }, valToIndex: { 0: 0 } };
    defaultPalettes[palette] = { colors: { 0: { color: s.color + BACKGROUND_ALPHA } } };
  });
  TRADING_SESSIONS.forEach((s, k) => {
    for (const side of ['high', 'low'] as const) {
      const id = `${side}${k}`;
      plots.push({ id, type: 'line' });
      styles[id] = { title: `${s.title} ${side}` };
      defaultStyles[id] = { color: s.color, linestyle: 0, linewidth: 1, plottype: LINE_WITH_BREAKS, trackPrice: false, transparency: 0, visible: true };
    }
  });
  const inputs = [
    ...TRADING_SESSIONS.map((s, k) => ({ id: sessionInput(k), name: s.title, type: 'bool', defval: true })),
    { id: HIGH_LOW_INPUT, name: 'High/low lines', type: 'bool', defval: true },
  ];
  return {
    name: MARKET_SESSIONS_NAME,
    metainfo: {
      _metainfoVersion: 53,
      id: MARKET_SESSIONS_ID,
      name: MARKET_SESSIONS_NAME,
      description: MARKET_SESSIONS_NAME,
      shortDescription: MARKET_SESSIONS_NAME,
      is_price_study: true,
      isCustomIndicator: true,
      format: { type: 'inherit' },
      plots,
      palettes,
      styles,
      inputs,
      defaults: { styles: defaultStyles, palettes: defaultPalettes, inputs: Object.fromEntries(inputs.map((i) => [i.id, i.defval])) },
    },
    constructor: function (this: { main: (context: unknown, input: (index: number) => unknown) => number[] }) {
      const run = new MarketSessionsRun();
      this.main = (context, input) => {
        const enabled = TRADING_SESSIONS.map((_, k) => input(k) !== false);
        const highLow = input(TRADING_SESSIONS.length) !== false;
        const intraday = !(runtime.Std.isdwm?.(context) ?? false);
        return run.step(runtime.Std.time(context), runtime.Std.high(context), runtime.Std.low(context), intraday, enabled, highLow);
      };
    } as unknown as new () => unknown,
  };
}
