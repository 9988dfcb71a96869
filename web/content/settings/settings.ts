// The operators' remote configuration, read from the `settings` namespace. A text key is off when
// its trimmed value is empty (operators switch a text off with a single blank); a flag is on only
// for the exact text "true".
import {
  isMainNetwork,
  isPexaEdition,
  isWendmarkEdition,
  maintenanceScheduledKey,
  maintenanceTimerKey,
  PUBLIC_POOL_MAINTENANCE_KEY,
  settingsKeyPrefix,
} from '../../core/editions/edition';

/** Reads one value of the `settings` namespace (empty when absent); `lng` pins the language. */
export type SettingsReader = (key: string, lng?: string) => string;

/** The i18next-backed reader: current language, falling back to English, empty by default. */
export function settingsReader(t: (key: string, options: Record<string, unknown>) => unknown): SettingsReader {
  return (key, lng) => {
    const value = t(key, { ns: 'settings', defaultValue: '', ...(lng ? { lng } : {}) });
    return typeof value === 'string' ? value : '';
  };
}

/** A text switch: the trimmed value, empty meaning off. */
export function settingText(read: SettingsReader, key: string, lng?: string): string {
  return read(key, lng).trim();
}

/** A flag is on exactly when its value is the text "true". */
export function isFlagOn(value: string): boolean {
  return value === 'true';
}

/** "wd_", "pexa_" or empty. */
export function editionPrefix(env?: string | null): string {
  if (isWendmarkEdition(env)) return 'wd_';
  if (isPexaEdition(env)) return 'pexa_';
  return '';
}

/** The edition prefix, or "test_" in staging builds without one. */
export function editionOrTestPrefix(env?: string | null): string {
  return settingsKeyPrefix(env);
}

// ---- checkout and switch flags -------------------------------------------------------------

export function depositCheckoutEnabled(read: SettingsReader, env?: string | null, mobile = false): boolean {
  if (isWendmarkEdition(env)) return isFlagOn(read('wd_deposit_flow_fun'));
  return isFlagOn(read(mobile ? 'deposit_flow_fun_mobile' : 'deposit_flow_fun'));
}

export function withdrawCheckoutEnabled(read: SettingsReader, env?: string | null, mobile = false): boolean {
  if (isWendmarkEdition(env)) return isFlagOn(read('wd_withdraw_flow_fun'));
  return isFlagOn(read(mobile ? 'withdraw_flow_fun_mobile' : 'withdraw_flow_fun'));
}

export const depositFlowSwitchShown = (read: SettingsReader) => isFlagOn(read('deposit_flow_switch'));
export const withdrawFlowSwitchShown = (read: SettingsReader) => isFlagOn(read('withdraw_flow_switch'));
export const gaslessDepositEnabled = (read: SettingsReader) => isFlagOn(read('gasless_deposit_enabled'));

// ---- announcements -------------------------------------------------------------------------

/** The keys of the three announcement texts. */
export function announcementKeys(env?: string | null): string[] {
  const prefix = editionOrTestPrefix(env);
  return [`${prefix}announcement`, `${prefix}announcement_2`, `${prefix}announcement_3`];
}

/** The announcement texts that are switched on, in the current language. */
export function announcementTexts(read: SettingsReader, env?: string | null): string[] {
  return announcementKeys(env)
    .map((key) => settingText(read, key))
    .filter((text) => text !== '');
}

/** Key of one global announcement's text. */
export function globalAnnouncementKey(id: string, env?: string | null): string {
  return `${editionOrTestPrefix(env)}global_announcement_${id}`;
}

// ---- maintenance ---------------------------------------------------------------------------

export { maintenanceScheduledKey, maintenanceTimerKey, isMainNetwork };

/** The scheduled-maintenance text, always in English; empty when none is scheduled. */
export function maintenanceBody(read: SettingsReader, env?: string | null): string {
  return settingText(read, maintenanceScheduledKey(env), 'en');
}

/** The public-pool maintenance text (English); non-empty means pool maintenance is on. */
export function publicPoolMaintenanceBody(read: SettingsReader): string {
  return settingText(read, PUBLIC_POOL_MAINTENANCE_KEY, 'en');
}

// Strict ISO 8601 date and time: four-digit year, two-digit month, day, hour and minute, optional
// seconds and fraction, and a zone (Z or an offset).
const ISO_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})$/;

/** The time of a strict ISO 8601 text in ms, or null: anything else counts as "not set". */
export function parseMaintenanceTime(text: string): number | null {
  const value = text.trim();
  const match = ISO_DATE_TIME.exec(value);
  if (!match) return null;
  const [, , month, day, hour, minute, second] = match.map(Number);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || (second ?? 0) > 59) return null;
  const time = Date.parse(value);
  if (!Number.isFinite(time)) return null;
  // a day the month does not have (2026-02-30) must not roll over into the next month
  const zoneless = new Date(time + zoneOffsetMs(match[7]));
  if (zoneless.getUTCDate() !== day) return null;
  return time;
}

function zoneOffsetMs(zone: string): number {
  if (zone === 'Z') return 0;
  const sign = zone.startsWith('-') ? -1 : 1;
  const [hours, minutes] = zone.slice(1).split(':').map(Number);
  return sign * (hours * 60 + minutes) * 60_000;
}

/** The countdown shows only the last ten minutes. */
export const MAINTENANCE_COUNTDOWN_MAX_SECONDS = 600;
export const MAINTENANCE_COUNTDOWN_TICK_MS = 1_000;

/** Whole seconds left until `target`, while between 0 and 600 inclusive; otherwise null. */
export function maintenanceSecondsLeft(target: number | null, now: number): number | null {
  if (target === null) return null;
  const seconds = Math.floor((target - now) / 1000);
  return seconds >= 0 && seconds <= MAINTENANCE_COUNTDOWN_MAX_SECONDS ? seconds : null;
}
