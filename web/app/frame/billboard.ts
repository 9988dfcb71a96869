// The top banner's items: which state warnings and operator texts are collected, in which order,
// and which of them are shown; its height from the measured items; closing an announcement text.

export type BillboardVariant = 'primary' | 'danger' | 'warning';

export type BillboardItemId =
  | 'impersonating'
  | 'ignore-scheduled-maintenance'
  | 'market-banner'
  | 'maintenance-countdown'
  | 'custom-server'
  | 'offline'
  | 'wallet-flagged'
  | 'geo-blocked'
  | 'delisted-market'
  | 'oi-reduce-only'
  | 'running-strategy'
  | 'deposit'
  | (string & {});

/** One item as collected: what it shows is decided by the view from its id and fields. */
export interface BillboardEntry {
  id: BillboardItemId;
  variant: BillboardVariant;
  /** the translation key of the text (or the fixed text's own key) */
  textKey: string;
  /** rich text (operators' texts and the market banner); fixed English text otherwise */
  text: string;
  /** interpolation values of the text */
  values?: Record<string, string>;
  closable: boolean;
}

export interface AnnouncementText {
  /** the settings key ("announcement", "announcement_2" ... with the prefix) */
  key: string;
  /** trimmed, not empty */
  text: string;
}

export interface BillboardInputs {
  tradePage: boolean;
  hasWallet: boolean;
  /** a read-only session token is stored */
  readOnlySession: boolean;
  ignoreScheduledMaintenance: boolean;
  /** the current market's banner text in `tokens` (null: none) */
  marketBanner: string | null;
  /** seconds left of the maintenance countdown (null: none) */
  maintenanceSeconds: number | null;
  customServer: string | null;
  offline: boolean;
  walletFlagged: boolean;
  geoBlocked: boolean;
  /** the current market is not active and not upcoming */
  delisted: boolean;
  /** the current market is active and in reduce-only mode */
  reduceOnly: boolean;
  /** the current market is active and at its open-interest limit */
  oiLimitReached: boolean;
  /** strategies run in this browser and this tab leads them */
  runningStrategy: boolean;
  announcements: readonly AnnouncementText[];
  lastClosedAnnouncement: string;
  closedAnnouncements: readonly string[];
  closedDepositBanner: boolean;
  /** the selected deposit integration is the checkout */
  checkoutDeposit: boolean;
  wendmark: boolean;
}

/** Minutes, ":" and two-digit seconds. */
export function countdownClock(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** Announcement texts the person has not closed. */
export function visibleAnnouncements(i: Pick<BillboardInputs, 'announcements' | 'lastClosedAnnouncement' | 'closedAnnouncements'>): AnnouncementText[] {
  return i.announcements.filter((a) => a.text !== '' && a.text !== i.lastClosedAnnouncement && !i.closedAnnouncements.includes(a.text));
}

/** Every item, in the banner's order. */
export function billboardEntries(i: BillboardInputs): BillboardEntry[] {
  const out: BillboardEntry[] = [];
  const danger = (id: BillboardItemId, textKey: string, text: string, closable = false, values?: Record<string, string>) =>
    out.push({ id, variant: 'danger', textKey, text, closable, ...(values ? { values } : {}) });
  if (i.hasWallet && i.readOnlySession) danger('impersonating', 'impersonating_banner', '⚠️ You are currently impersonating...', true);
  if (i.ignoreScheduledMaintenance) danger('ignore-scheduled-maintenance', 'ignoring_maintenance_banner', '⚠️ You are ignoring scheduled maintenance screen', true);
  if (i.tradePage && i.marketBanner !== null && i.marketBanner.trim() !== '')
    out.push({ id: 'market-banner', variant: 'primary', textKey: 'market_banner', text: i.marketBanner, closable: false });
  if (i.maintenanceSeconds !== null)
    danger('maintenance-countdown', 'maintenance_countdown_banner', 'Scheduled maintenance in {{time}}', false, { time: countdownClock(i.maintenanceSeconds) });
  if (i.customServer) danger('custom-server', 'custom_server_banner', `You are using a custom server: ${i.customServer}`, true);
  if (i.offline) danger('offline', 'offline_title', 'You are offline');
  if (i.walletFlagged) danger('wallet-flagged', 'wallet_flagged_description', 'This wallet has been flagged and cannot trade on Quarvel.');
  else if (i.geoBlocked)
    danger(
      'geo-blocked',
      i.hasWallet ? 'geo_banner_user_address' : 'geo_banner_no_user_address',
      i.hasWallet ? 'You are accessing Quarvel from a restricted jurisdiction.' : 'Quarvel is not available in your region.',
    );
  if (i.tradePage && i.delisted) danger('delisted-market', 'delisted_market_banner', 'This market has been delisted.');
  if (i.tradePage && !i.delisted && (i.reduceOnly || i.oiLimitReached))
    danger(
      'oi-reduce-only',
      i.reduceOnly ? 'market_reduce_only_banner' : 'oi_limit_reached_banner',
      i.reduceOnly ? 'This market is in reduce-only mode.' : 'This market has reached its open interest limit.',
    );
  if (i.tradePage && i.runningStrategy)
    out.push({
      id: 'running-strategy',
      variant: 'warning',
      textKey: 'running_strategy_browser_warning',
      text: 'Strategies are running in this browser. Keep this tab open for them to continue.',
      closable: false,
    });
  const visible = visibleAnnouncements(i);
  if (visible.length === 0 && !i.closedDepositBanner && i.checkoutDeposit && !i.wendmark)
    out.push({ id: 'deposit', variant: 'primary', textKey: 'funkit_banner', text: 'Deposit from any chain or exchange in one step.', closable: true });
  for (const a of visible) out.push({ id: a.key, variant: 'primary', textKey: a.key, text: a.text, closable: true });
  return out;
}

const BLOCK_IDS: readonly string[] = ['wallet-flagged', 'geo-blocked'];
const KEPT_WITH_BLOCK: readonly string[] = ['impersonating', 'ignore-scheduled-maintenance', 'custom-server'];

/**
 * The items shown: a wallet or geographic block with the session warnings beside it; else the
 * first danger item alone; else all.
 */
export function shownBillboardEntries(entries: readonly BillboardEntry[]): BillboardEntry[] {
  if (entries.some((e) => BLOCK_IDS.includes(e.id))) return entries.filter((e) => BLOCK_IDS.includes(e.id) || KEPT_WITH_BLOCK.includes(e.id));
  const danger = entries.find((e) => e.variant === 'danger');
  if (danger) return [danger];
  return [...entries];
}

/** The closed list after closing `text`: texts no longer current are pruned, then `text` added. */
export function closedAnnouncementsAfter(closed: readonly string[], current: readonly string[], text: string): string[] {
  return [...closed.filter((t) => t !== text && current.includes(t)), text];
}

export const BILLBOARD_MIN_HEIGHT = 32;
export const BILLBOARD_ROTATE_MS = 6_000;
export const BILLBOARD_SLIDE_MS = 500;
export const BILLBOARD_COLLAPSE_MS = 200;

export interface ItemMeasure {
  /** the text's height in px */
  height: number;
  /** the text's line height in px */
  lineHeight: number;
}

/** The banner's height: the tallest item (+18 px when it wraps past 1.5 lines, else +4), at least 32 px. */
export function billboardHeight(measures: readonly ItemMeasure[]): number {
  let height = BILLBOARD_MIN_HEIGHT;
  for (const m of measures) {
    const wrapped = m.height > 1.5 * m.lineHeight;
    height = Math.max(height, Math.ceil(m.height) + (wrapped ? 18 : 4));
  }
  return height;
}
