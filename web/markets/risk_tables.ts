// The risk model's per-market figures, keyed by market id: daily volatility (fraction of price),
// the mean daily return and the beta against the market. Markets without an entry use the defaults.
export const DEFAULT_VOLATILITY = 0.05;
export const DEFAULT_DRIFT = 0;
export const DEFAULT_BETA = 1;

export const VOLATILITY: Readonly<Record<number, number>> = {
  0: 0.0361,
  1: 0.0221,
  2: 0.0414,
};

export const DRIFT: Readonly<Record<number, number>> = {
  0: -0.00892,
  1: -0.00772,
};

export const BETA: Readonly<Record<number, number>> = {
  0: 1.16,
  1: 1,
  2: 1.34,
};
