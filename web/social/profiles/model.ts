// Public profiles: the exchange's record read safely, the display name an address gets, the links
// to a name's source, and the batched look-up every name cell goes through.
import { shortAddress } from '../../core/state/constants/enumerations';

export type NameSource = 'address' | 'username' | 'ens' | 'x';
export type NameKind = 'username' | 'ens' | 'x';

export interface Profile {
  l1_address: string;
  display_name_source?: NameSource;
  username?: string;
  x_user_id?: string;
  x_handle?: string;
  guild_id: number;
  guild_name: string;
}

const SOURCES: readonly string[] = ['address', 'username', 'ens', 'x'];
const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

/** The exchange's record as the page reads it; null without an address. */
export function normaliseProfile(raw: unknown): Profile | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const address = text(r.l1_address);
  if (!address) return null;
  const source = typeof r.display_name_source === 'string' && SOURCES.includes(r.display_name_source) ? (r.display_name_source as NameSource) : undefined;
  const guildId = Number(r.guild_id);
  return {
    l1_address: address,
    ...(source ? { display_name_source: source } : {}),
    ...(text(r.username) ? { username: text(r.username) } : {}),
    ...(text(r.x_user_id) ? { x_user_id: text(r.x_user_id) } : {}),
    ...(text(r.x_handle) ? { x_handle: text(r.x_handle) } : {}),
    guild_id: Number.isFinite(guildId) ? guildId : 0,
    guild_name: typeof r.guild_name === 'string' ? r.guild_name : '',
  };
}

export const ADDRESS = /^0x[0-9a-fA-F]{40}$/;
export const isAddress = (v: unknown): v is string => typeof v === 'string' && ADDRESS.test(v);
export const ZERO_ADDRESS = '0x0000000000000000000000000000000000000000';
/** The profile page's address: well-formed and not the zero address. */
export const isProfileAddress = (v: string | undefined): v is string => isAddress(v) && v.toLowerCase() !== ZERO_ADDRESS;

/** The name an address shows: by the profile's chosen source; without a source the ENS name when that preference is on. */
export function chooseName(profile: Profile | null | undefined, ensName: string | null | undefined, resolveEnsNames: boolean): { name: string; kind: NameKind } | null {
  const source = profile?.display_name_source;
  if (source === 'username') return profile?.username ? { name: profile.username, kind: 'username' } : null;
  if (source === 'ens') return ensName ? { name: ensName, kind: 'ens' } : null;
  if (source === 'x') return profile?.x_handle ? { name: profile.x_handle, kind: 'x' } : null;
  if (source === 'address') return null;
  return resolveEnsNames && ensName ? { name: ensName, kind: 'ens' } : null;
}

export const labelOf = (address: string, name: { name: string } | null): string => name?.name ?? shortAddress(address);

export interface CopyChoice {
  key: 'profile_copy_l1_address' | 'profile_copy_ens_name' | 'profile_copy_username';
  value: string;
}

/** The wallet line's copy menu: the address and the name, for a username or an ENS name only. */
export function copyChoices(address: string, name: { name: string; kind: NameKind } | null): CopyChoice[] {
  if (!name || name.name === '' || (name.kind !== 'username' && name.kind !== 'ens')) return [];
  return [
    { key: 'profile_copy_l1_address', value: address },
    { key: name.kind === 'ens' ? 'profile_copy_ens_name' : 'profile_copy_username', value: name.name },
  ];
}

const X_HANDLE = /^[A-Za-z0-9_]{1,15}$/;

/** The page a name's source links to; none without a configured page or with a handle that is not one. */
export function sourceLink(kind: NameKind | undefined, name: string, profile: Profile | null | undefined, pages: { xProfileUrl: string; ensProfileUrl: string }): string | null {
  if (kind === 'x') {
    if (pages.xProfileUrl === '') return null;
    const handle = profile?.x_handle ?? name;
    if (profile?.x_user_id && /^\d{1,25}$/.test(profile.x_user_id)) return `${pages.xProfileUrl}/i/user/${profile.x_user_id}`;
    return X_HANDLE.test(handle) ? `${pages.xProfileUrl}/${handle}` : null;
  }
  if (kind === 'ens') return pages.ensProfileUrl === '' ? null : `${pages.ensProfileUrl}/${encodeURIComponent(name)}`;
  return null;
}

export const xHandleLink = (handle: string | undefined, xProfileUrl: string): string | null => (handle && xProfileUrl !== '' && X_HANDLE.test(handle) ? `${xProfileUrl}/${handle}` : null);

/** The cached profile after a save: the new source, and the username when one was sent (empty clears it). */
export function savedProfile(old: Profile | null | undefined, address: string, source: NameSource, username: string | undefined): Profile {
  const base: Profile = old ?? { l1_address: address, guild_id: 0, guild_name: '' };
  const next: Profile = { ...base, display_name_source: source };
  if (username !== undefined) {
    if (username === '') delete next.username;
    else next.username = username;
  }
  return next;
}

/** The cached profile after X is disconnected: no X account, and an X source becomes none. */
export function withoutX(old: Profile): Profile {
  const { x_user_id: _id, x_handle: _handle, ...rest } = old;
  void _id;
  void _handle;
  if (rest.display_name_source === 'x') delete rest.display_name_source;
  return rest;
}

// ---- batched look-up ---------------------------------------------------------------------------

export const LOOKUP_DELAY_MS = 10;
export const LOOKUP_BLOCK = 100;

interface Waiter {
  resolve: (p: Profile | null) => void;
  reject: (e: unknown) => void;
}

/**
 * Collects look-ups for 10 ms after the first one and sends the collected addresses in blocks of
 * 100; every waiter gets its profile or null, and a failed block fails each of its waiters.
 */
export class ProfileBatcher {
  private pending = new Map<string, Waiter[]>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private fetchBlock: (addresses: string[]) => Promise<unknown[]>) {}

  lookup(address: unknown): Promise<Profile | null> {
    if (!isAddress(address)) return Promise.resolve(null);
    const key = address.toLowerCase();
    return new Promise((resolve, reject) => {
      const list = this.pending.get(key) ?? [];
      list.push({ resolve, reject });
      this.pending.set(key, list);
      this.timer ??= setTimeout(() => this.flush(), LOOKUP_DELAY_MS);
    });
  }

  private flush(): void {
    this.timer = null;
    const batch = this.pending;
    this.pending = new Map();
    const keys = [...batch.keys()];
    for (let i = 0; i < keys.length; i += LOOKUP_BLOCK) {
      const block = keys.slice(i, i + LOOKUP_BLOCK);
      this.fetchBlock(block).then(
        (records) => {
          const found = new Map<string, Profile>();
          for (const r of records) {
            const p = normaliseProfile(r);
            if (p) found.set(p.l1_address.toLowerCase(), p);
          }
          for (const k of block) for (const w of batch.get(k) ?? []) w.resolve(found.get(k) ?? null);
        },
        (error: unknown) => {
          for (const k of block) for (const w of batch.get(k) ?? []) w.reject(error);
        },
      );
    }
  }
}
