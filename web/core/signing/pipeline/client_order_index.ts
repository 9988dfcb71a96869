// Client order indexes: 48-bit integers that name an order before the exchange has seen it.
//   bits 0-31  the Unix second of the slot
//   bits 32-39 the first byte of SHA-256 over the platform record (platform, 10-minute bucket)
//   bits 40-44 the counter within the second (0-31)
//   bits 45-47 the order's origin (StrategyOrderKind AND 7)
// The slot (second, counter) is shared by every caller of one page and persisted, so that tabs of
// one browser profile and reloads continue after each other's last slot. A burst of more than 32
// orders borrows the following seconds.
import { sha256 as jsSha256 } from '@noble/hashes/sha2';
import { core } from '../../init/init_common_package';
import { StrategyOrderKind } from './tx_kinds';

export const CLIENT_ORDER_INDEX_SLOT_KEY = 'clientOrderIndexSlot';
/** The index used when none can be composed. */
export const FALLBACK_CLIENT_ORDER_INDEX = 111;
export const MAX_SLOT_COUNTER = 31;
const BUCKET_MS = 600_000;
const MAX_SECONDS = 2 ** 32 - 1;

export interface Slot {
  seconds: number;
  counter: number;
}

let current: Slot = { seconds: 0, counter: 0 };
let digestFailureReported = false;

const DECIMAL = /^\d+$/;

/** A stored slot "seconds:counter" (a missing part counts as 0); null when it is not two integers. */
export function parseStoredSlot(text: string | null | undefined): Slot | null {
  if (typeof text !== 'string' || text === '') return null;
  const parts = text.split(':');
  if (parts.length > 2) return null;
  const values: number[] = [];
  for (const part of [parts[0], parts[1] ?? '']) {
    if (part === '') {
      values.push(0);
      continue;
    }
    if (!DECIMAL.test(part)) return null;
    const value = Number(part);
    if (!Number.isSafeInteger(value)) return null;
    values.push(value);
  }
  const [seconds, counter] = values;
  // the seconds fill 32 bits of the index; more would spill into the hash byte
  if (seconds > MAX_SECONDS) return null;
  return { seconds, counter };
}

function isLater(a: Slot, b: Slot): boolean {
  return a.seconds > b.seconds || (a.seconds === b.seconds && a.counter > b.counter);
}

function readStoredSlot(): Slot | null {
  try {
    return parseStoredSlot(core.getItem(CLIENT_ORDER_INDEX_SLOT_KEY));
  } catch {
    return null;
  }
}

/** Claims the next slot, synchronously: no two callers of one page ever get the same one. */
export function claimSlot(nowMs: number = Date.now()): Slot {
  const stored = readStoredSlot();
  if (stored && isLater(stored, current)) current = stored;
  const now = Math.floor(nowMs / 1000);
  let next: Slot = { seconds: now, counter: 0 };
  if (current.seconds >= now) {
    next =
      current.counter < MAX_SLOT_COUNTER
        ? { seconds: current.seconds, counter: current.counter + 1 }
        : { seconds: current.seconds + 1, counter: 0 };
  }
  current = next;
  try {
    core.setItem(CLIENT_ORDER_INDEX_SLOT_KEY, `${next.seconds}:${next.counter}`);
  } catch {
    // the slot in memory stays authoritative
  }
  return next;
}

/** The 10-byte record whose digest gives the index's hash byte. */
export function platformRecord(platform: number, seconds: number): Uint8Array {
  const bucket = Math.floor((seconds * 1000) / BUCKET_MS);
  const bytes = new Uint8Array(10);
  const view = new DataView(bytes.buffer);
  view.setUint16(0, platform, true);
  view.setUint32(2, bucket % 2 ** 32, true);
  view.setUint32(6, Math.floor(bucket / 2 ** 32), true);
  return bytes;
}

export function composeClientOrderIndex(hashByte: number, slot: Slot, kind: number): number {
  return hashByte * 2 ** 32 + slot.seconds + slot.counter * 2 ** 40 + (kind & 7) * 2 ** 45;
}

async function digest(record: Uint8Array): Promise<Uint8Array> {
  try {
    const out = await core.sha256.digest(record);
    if (out instanceof Uint8Array && out.length === 32) return out;
    throw new Error('sha256 answered no 32-byte digest');
  } catch (e) {
    // without a digest every order would get the same fallback index; the JavaScript digest is
    // the same function, so the index is the one the injected digest would have given
    if (!digestFailureReported) {
      digestFailureReported = true;
      core.captureException(e, { tags: { feature: 'client_order_index' } });
    }
    return jsSha256(record);
  }
}

/** The next client order index for an order of the given origin; never fails (111 at worst). */
export async function nextClientOrderIndex(kind: number = StrategyOrderKind.None): Promise<number> {
  try {
    const slot = claimSlot();
    const getPlatform = core.getPlatform;
    if (!getPlatform) throw new Error('getPlatform is not initialised');
    const hash = await digest(platformRecord(getPlatform(), slot.seconds));
    const index = composeClientOrderIndex(hash[0], slot, kind);
    return Number.isSafeInteger(index) ? index : FALLBACK_CLIENT_ORDER_INDEX;
  } catch {
    return FALLBACK_CLIENT_ORDER_INDEX;
  }
}

/** Back to the start: slot (0, 0), no failure reported yet (tests only). */
export function resetClientOrderIndexForTests(): void {
  current = { seconds: 0, counter: 0 };
  digestFailureReported = false;
}
