// The one display entry that turns an error into a toast, and the texts used for errors in lists.
import type { ReactNode } from 'react';
import { getApiErrorKey } from '../../core/errors/api_error_key';
import { errorServices } from '../../core/errors/error_services';
import { TxTimeoutError, UserFacingError } from '../../core/errors/errors';
import {
  LIMIT_KEYS,
  orderLimitsForTier,
  tierFamily,
  tierNamedKey,
  tierNaming,
  TIER_NAMING_SESSION_KEY,
  type TierNaming,
} from '../../core/errors/tier';
import { core } from '../../core/init/init_common_package';
import { Events } from '../../core/analytics/events';

const ENCOURAGE_TO_PREMIUM_KEY = 'api_errors.encourage_to_premium';
const INVALID_MARGIN_MODE_KEY = 'api_errors.invalid_margin_mode';
const SWITCH_PLACEHOLDER = /<Switch\s*\/>|<Switch>[\s\S]*?<\/Switch>/;

/** The naming of the premium tier for this session. */
export function currentTierNaming(): TierNaming {
  const services = errorServices();
  return tierNaming({
    env: core.env,
    sessionOverride: services.getSessionItem(TIER_NAMING_SESSION_KEY),
    address: services.getWalletAddress(),
  });
}

function limitFor(key: string): number | undefined {
  const limit = LIMIT_KEYS.get(key);
  return limit === undefined ? undefined : orderLimitsForTier(errorServices().getUserTier(), core.env)[limit];
}

/** Translation of the key's tier-named variant, with the tier's limit in the limit messages. */
function translateKey(key: string): string {
  const limit = limitFor(key);
  return errorServices().t(tierNamedKey(key, currentTierNaming()), limit === undefined ? undefined : { limit });
}

/** The text shown for an error: a UserFacingError's own message, else the mapped translation. */
export async function errorMessageOf(error: unknown, fallbackKey?: string): Promise<string> {
  if (error instanceof UserFacingError) return error.message;
  return translateKey(await getApiErrorKey(error, fallbackKey));
}

function TextButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" className="cursor-pointer font-medium underline" onClick={onClick}>
      {label}
    </button>
  );
}

function openTierSwitch(): void {
  const services = errorServices();
  services.track(Events.TIER_SWITCH_BUTTON_CLICKED, { source: 'error_toast' });
  services.openAccountTierSwitch();
}

/** The translated text with its <Switch/> placeholder replaced by the given element. */
function withSwitch(text: string, element: ReactNode): ReactNode {
  const match = SWITCH_PLACEHOLDER.exec(text);
  if (!match) return text;
  return (
    <>
      {text.slice(0, match.index)}
      {element}
      {text.slice(match.index + match[0].length)}
    </>
  );
}

/** Shows one toast for an error. Only displays: reporting is the caller's business. */
export async function showToastFromError(error: unknown, fallbackKey?: string, toastId?: string): Promise<void> {
  const { t, toast, getUserTier } = errorServices();
  if (error instanceof UserFacingError) {
    const id = toastId ?? `error:${error.message}`;
    if (error.level === 'warning') toast.warning(error.message, { id });
    else toast.error(error.message, { id });
    return;
  }
  const key = await getApiErrorKey(error, fallbackKey);
  const id = toastId ?? `error:${key}`;

  if (error instanceof TxTimeoutError) {
    toast.warning(t(key), { id });
    return;
  }
  const limit = limitFor(key);
  if (limit !== undefined) {
    const text = t(key, { limit });
    const isPremium = tierFamily(getUserTier()) === 'premium';
    toast.error(
      isPremium ? (
        text
      ) : (
        <>
          {text} <TextButton label={t('upgrade_account_type')} onClick={openTierSwitch} />
        </>
      ),
      { id },
    );
    return;
  }
  if (key === ENCOURAGE_TO_PREMIUM_KEY) {
    const naming = currentTierNaming();
    const label = t(naming === 'advanced' ? 'upgrade_to_premium_advanced' : 'upgrade_to_premium');
    toast.error(withSwitch(t(tierNamedKey(key, naming)), <TextButton label={label} onClick={openTierSwitch} />), { id });
    return;
  }
  if (key === INVALID_MARGIN_MODE_KEY) {
    const button = <TextButton label={t('update_margin_mode')} onClick={() => errorServices().openMarginModeModal()} />;
    toast.error(withSwitch(t(key), button), { id });
    return;
  }
  toast.error(translateKey(key), { id });
}

export interface BatchEntry {
  index: number;
  error: unknown;
}

/** Toasts for the failed and timed-out entries of a batch: one toast per distinct text. */
export async function showBatchResultToasts(
  { failed, timedOut }: { failed: readonly BatchEntry[]; timedOut: readonly BatchEntry[] },
  labelOf: (index: number) => string,
  fallbackKey?: string,
): Promise<void> {
  const entries = [
    ...timedOut.map((entry) => ({ entry, timedOut: true })),
    ...failed.map((entry) => ({ entry, timedOut: false })),
  ];
  const texts = await Promise.all(entries.map(({ entry }) => errorMessageOf(entry.error, fallbackKey)));
  const groups = new Map<string, { timedOut: boolean; text: string; labels: string[] }>();
  entries.forEach(({ entry, timedOut: isTimedOut }, i) => {
    const text = texts[i];
    const groupKey = JSON.stringify([isTimedOut, text]);
    let group = groups.get(groupKey);
    if (!group) {
      group = { timedOut: isTimedOut, text, labels: [] };
      groups.set(groupKey, group);
    }
    const label = labelOf(entry.index);
    if (label) group.labels.push(label);
  });
  const { toast } = errorServices();
  for (const group of groups.values()) {
    const options = group.labels.length > 0 ? { description: group.labels.join(', ') } : undefined;
    if (group.timedOut) toast.warning(group.text, options);
    else toast.error(group.text, options);
  }
}
