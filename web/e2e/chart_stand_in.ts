// What the testbed's stand-in for the advanced charting library offers the browser checks on the
// page (window.__chartStandIn): its journal of calls, the user's own interval and symbol changes,
// line handlers fired as the library would, and the height of a price on the active chart.
export interface StandIn {
  calls(name: string): { call: string; args: unknown[] }[];
  userSetSymbol(symbol: string): void;
  userSetResolution(resolution: string): void;
  fireLine(n: number, handler: string, price?: number, kind?: string): void;
  yOf(price: number): number;
}

declare global {
  interface Window {
    __chartStandIn: StandIn;
    __chartStandInHold?: boolean;
  }
}
