// Supply of the exchange's token, for its market-capitalisation figures (USD).

// tokens outside both supply figures
const SUPPLY_OFFSET = 18_090_719;
export const QRV_CIRCULATING_SUPPLY = 250_000_000 - SUPPLY_OFFSET;
export const QRV_FULLY_DILUTED_SUPPLY = 1_000_000_000 - SUPPLY_OFFSET;

export function qrvMarketCap(priceUsd: number): number {
  return priceUsd * QRV_CIRCULATING_SUPPLY;
}

export function qrvFullyDilutedValue(priceUsd: number): number {
  return priceUsd * QRV_FULLY_DILUTED_SUPPLY;
}
