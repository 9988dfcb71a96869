// Release notes shipped with the page, newest first. The newest release's version is the one the
// footer shows.
export interface Release {
  /** dd/MM/yyyy */
  date: string;
  /** "v" major.minor.patch */
  version: string;
  content: readonly string[];
}

export const RELEASES: readonly Release[] = [
  { date: '17/11/2026', version: 'v6.0.75', content: ['Top banner rotates announcements and pauses while pointed at', 'Announcement history and release notes pages'] },
  { date: '12/11/2026', version: 'v6.0.74', content: ['Strategies keep running across tab reloads', 'Faster order book rendering on busy markets'] },
  { date: '04/11/2026', version: 'v6.0.73', content: ['Binary options footer on the trade page'] },
  { date: '28/10/2026', version: 'v6.0.72', content: ['Portfolio periods remember the last choice', 'Clearer liquidation notices'] },
  { date: '15/10/2026', version: 'v6.0.60', content: ['Wallet connection over one unified client', 'Position actions from the positions table'] },
  { date: '30/09/2026', version: 'v6.0.41', content: ['Desktop updater shows download progress'] },
  { date: '09/09/2026', version: 'v6.0.20', content: ['Settings panel reorganised by topic'] },
  { date: '18/08/2026', version: 'v6.0.0', content: ['New trade grid with movable panels', 'Layout presets for every screen width'] },
  { date: '29/07/2026', version: 'v5.4.12', content: ['Funding history in the account tables'] },
  { date: '07/07/2026', version: 'v5.4.0', content: ['Order book grouping by price step'] },
  { date: '16/06/2026', version: 'v5.2.3', content: ['Passkey protection for trading keys'] },
  { date: '26/05/2026', version: 'v5.0.0', content: ['Spot markets', 'Spot and perpetual transfers'] },
  { date: '28/04/2026', version: 'v4.3.1', content: ['Quick orders from the chart'] },
  { date: '31/03/2026', version: 'v4.0.0', content: ['Sub-accounts', 'API keys page'] },
  { date: '03/03/2026', version: 'v3.2.0', content: ['Take-profit and stop-loss on positions'] },
  { date: '03/02/2026', version: 'v3.0.0', content: ['Cross and isolated margin'] },
  { date: '06/01/2026', version: 'v2.5.4', content: ['Candle chart overlays for orders and positions'] },
  { date: '09/12/2025', version: 'v2.2.0', content: ['Deposits from the layer-1 chain'] },
  { date: '11/11/2025', version: 'v2.0.0', content: ['Trade history export as CSV'] },
  { date: '14/10/2025', version: 'v1.6.2', content: ['Light theme'] },
  { date: '16/09/2025', version: 'v1.4.0', content: ['Recent trades and liquidations panel'] },
  { date: '19/08/2025', version: 'v1.2.0', content: ['Market selector with search and favourites'] },
  { date: '22/07/2025', version: 'v1.0.3', content: ['Order form keeps the typed size when the market changes'] },
  { date: '10/07/2025', version: 'v1.0.0', content: ['First release'] },
];

export const LATEST_VERSION = RELEASES[0].version;

/** The date of a release as a UTC time. */
export function releaseTime(date: string): number {
  const [d, m, y] = date.split('/').map(Number);
  return Date.UTC(y, m - 1, d);
}

export interface ReleaseMonth {
  /** "yyyy-MM" */
  key: string;
  year: number;
  /** 0-11 */
  month: number;
  count: number;
  /** the version of the month's first (newest) release */
  firstVersion: string;
}

/** Releases grouped by month, newest first. */
export function releaseMonths(releases: readonly Release[]): ReleaseMonth[] {
  const months: ReleaseMonth[] = [];
  for (const r of releases) {
    const t = new Date(releaseTime(r.date));
    const key = `${t.getUTCFullYear()}-${String(t.getUTCMonth() + 1).padStart(2, '0')}`;
    const last = months[months.length - 1];
    if (last && last.key === key) last.count++;
    else months.push({ key, year: t.getUTCFullYear(), month: t.getUTCMonth(), count: 1, firstVersion: r.version });
  }
  return months;
}
