export const OUTPUT_DIR: string;
export const SEED: number;
export function buildSnapshots(): { assetDetails: unknown; orderBookDetails: unknown; tokenList: unknown };
export function buildRiskTables(): {
  volatility: Record<number, number>;
  drift: Record<number, number>;
  beta: Record<number, number>;
};
export function generate(): Record<string, string>;
