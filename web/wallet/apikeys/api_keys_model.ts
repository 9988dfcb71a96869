// Pure parts of the API keys page: which keys are listed, the slot labels, the integrator names and
// the maker-only list as the exchange takes it.
import { isZeroKey } from '../keys';

export const SLOT_LABELS: Record<number, [string, string]> = {
  0: ['api_key_label_web_desktop', 'Web (desktop)'],
  1: ['api_key_label_web_qr', 'Web (QR)'],
  2: ['api_key_label_web_mobile', 'Web (mobile)'],
  3: ['api_key_label_mobile_app', 'Mobile app'],
};

/** Keys in use, by ascending index. */
export function listedKeys<T extends { api_key_index: number; public_key: string }>(keys: readonly T[]): T[] {
  return keys.filter((k) => !isZeroKey(k.public_key)).sort((a, b) => a.api_key_index - b.api_key_index);
}

/** The exchange's `api_key_indexes` text: the sorted list as JSON. */
export function makerOnlyText(indexes: Iterable<number>): string {
  return JSON.stringify([...new Set(indexes)].sort((a, b) => a - b));
}

export function integratorName(
  integrator: { account_index: number; name?: string | null },
  feeCollectorIndex: number | null | undefined,
  fallback: string,
): string {
  if (feeCollectorIndex !== null && feeCollectorIndex !== undefined && feeCollectorIndex > 0 && integrator.account_index === feeCollectorIndex) {
    return `Quarvel (${integrator.account_index})`;
  }
  return integrator.name ? `${integrator.name} (${integrator.account_index})` : fallback;
}

export function shortKey(publicKey: string): string {
  const k = publicKey.replace(/^0x/, '');
  return k.length > 14 ? `${k.slice(0, 6)}…${k.slice(-6)}` : k;
}
