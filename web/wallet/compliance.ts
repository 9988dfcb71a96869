// Compliance screening of the wallet by an outside kit. The kit is not part of this build: a build
// that ships one registers it, and without one no wallet is flagged. What the page hands the kit
// is fixed here: the wallet address, the wallet kit as the identity adapter (its session token
// only when it carries a verified blockchain credential) and the last access-text signature.
import { useQuery } from '@tanstack/react-query';
import { base64urlText } from '../core/text/base64';
import { isMainNetwork } from '../core/editions/edition';
import { useAppState } from '../core/state/app_state';
import { buildSettings } from '../services/build_settings';
import { useWalletConnection } from './connect/connection';
import type { WalletKit } from './connect/wallet_kit';

export interface ComplianceInput {
  address: string;
  adapter: { name: 'dynamic'; environmentId: string; getToken: () => string | null };
  proof: { method: 'eip191'; message: string; signature: string } | null;
}

export interface ComplianceKit {
  screen(input: ComplianceInput): Promise<{ allowed: boolean }>;
}

let kit: ComplianceKit | null = null;

export function registerComplianceKit(next: ComplianceKit | null): void {
  kit = next;
}

function base64UrlJson(part: string): unknown {
  return JSON.parse(base64urlText(part));
}

/** The wallet kit's session token when its payload lists a verified credential of format "blockchain", else null. */
export function blockchainCredentialToken(token: string | null | undefined): string | null {
  if (!token) return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const payload = base64UrlJson(parts[1]!) as { verified_credentials?: unknown };
    const credentials = Array.isArray(payload.verified_credentials) ? payload.verified_credentials : [];
    return credentials.some((c) => typeof c === 'object' && c !== null && (c as { format?: unknown }).format === 'blockchain') ? token : null;
  } catch {
    return null;
  }
}

export function complianceInput(address: string, walletKit: WalletKit | null, proof: { message: string; signature: string } | null, environmentId: string): ComplianceInput {
  return {
    address,
    adapter: { name: 'dynamic', environmentId, getToken: () => blockchainCredentialToken(walletKit?.sessionToken()) },
    proof: proof ? { method: 'eip191', message: proof.message, signature: proof.signature } : null,
  };
}

/** Screening runs on main networks, with IndexedDB, when a kit is registered. */
export function runsComplianceScreening(registered: boolean, mainnet: boolean, hasIndexedDb: boolean): boolean {
  return registered && mainnet && hasIndexedDb;
}

/** true when the compliance kit reports the wallet as not allowed. */
export function useWalletFlagged(): boolean {
  const address = useAppState((s) => s.l1Address);
  const proof = useAppState((s) => s.proof);
  const walletKit = useWalletConnection((s) => (s.kitLoaded ? s.kit : null));
  const kitUser = useWalletConnection((s) => (s.kitLoaded ? (s.kit?.primaryWallet()?.address ?? null) : null));
  const token = walletKit?.sessionToken() ?? null;
  const enabled = address !== '' && runsComplianceScreening(kit !== null, isMainNetwork(), typeof indexedDB !== 'undefined');
  const query = useQuery({
    queryKey: ['compliance', address, kitUser, token, proof?.signature ?? null],
    enabled,
    staleTime: Infinity,
    queryFn: async () => (await kit!.screen(complianceInput(address, walletKit, proof, buildSettings.walletKitEnvironmentId))).allowed,
  });
  return enabled && query.data === false;
}
