// Public profiles: the `profile` member of a main account's metadata (username and display-name
// source), the linked X account, and the guild, answered by address.
import { ExchangeError } from '../errors.ts';

export interface ProfileRecord {
  username?: string;
  display_name_source?: string;
  x_user_id?: string;
  x_handle?: string;
  guild_id: number;
  guild_name: string;
}

const SOURCES = ['address', 'username', 'ens', 'x'];
/** Usernames: 3 to 24 letters, digits, "_", "." or "-". */
const USERNAME = /^[A-Za-z0-9_.-]{3,24}$/;

export class Profiles {
  private byAddress = new Map<string, ProfileRecord>();
  private usernameOwners = new Map<string, string>();

  reset(): void {
    this.byAddress.clear();
    this.usernameOwners.clear();
  }

  get(address: string): ProfileRecord | undefined {
    return this.byAddress.get(address.toLowerCase());
  }

  private record(address: string): ProfileRecord {
    const key = address.toLowerCase();
    let r = this.byAddress.get(key);
    if (!r) {
      r = { guild_id: 0, guild_name: '' };
      this.byAddress.set(key, r);
    }
    return r;
  }

  /** The owner's edit: a source and, when given, a username (empty clears it; a taken one is refused). */
  save(address: string, edit: { display_name_source?: unknown; username?: unknown }): void {
    const source = edit.display_name_source;
    if (source !== undefined && (typeof source !== 'string' || !SOURCES.includes(source))) throw new ExchangeError(20001, 'invalid param: display_name_source');
    const key = address.toLowerCase();
    if (edit.username !== undefined) {
      if (typeof edit.username !== 'string') throw new ExchangeError(20001, 'invalid param: username');
      const name = edit.username;
      if (name !== '' && !USERNAME.test(name)) throw new ExchangeError(70001, 'profile username invalid');
      const owner = this.usernameOwners.get(name.toLowerCase());
      if (name !== '' && owner !== undefined && owner !== key) throw new ExchangeError(70002, 'profile username taken');
    }
    const r = this.record(address);
    if (edit.username !== undefined) {
      if (r.username) this.usernameOwners.delete(r.username.toLowerCase());
      if (edit.username === '') delete r.username;
      else {
        r.username = edit.username as string;
        this.usernameOwners.set(r.username.toLowerCase(), key);
      }
    }
    if (typeof source === 'string') r.display_name_source = source;
  }

  setX(address: string, x: { x_user_id: string; x_handle: string } | null): void {
    const r = this.record(address);
    if (x) {
      r.x_user_id = x.x_user_id;
      r.x_handle = x.x_handle;
    } else {
      delete r.x_user_id;
      delete r.x_handle;
      if (r.display_name_source === 'x') delete r.display_name_source;
    }
  }

  setGuild(address: string, id: number, name: string): void {
    const r = this.record(address);
    r.guild_id = id;
    r.guild_name = name;
  }

  /** The public records of the addresses that have one. */
  list(addresses: string[]): Record<string, unknown>[] {
    return addresses.flatMap((a) => {
      const r = this.byAddress.get(a.toLowerCase());
      return r ? [{ l1_address: a, ...r }] : [];
    });
  }
}
