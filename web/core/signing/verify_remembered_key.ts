// Installing a remembered signing key in the module once it is known to match the key the
// exchange has registered for the account.
import type { CaptureContext } from '../errors/error_services';
import type { Signers } from './signer_facade';
import { SignerStorageCancelledError } from '../errors/signer_storage_errors';
import type { Signer } from './signer_vault';

export type KeyVerification = 'verified' | 'revoked' | 'failed';

export interface VerifyRememberedKeyDeps {
  /** Whether the account is already known as registered in this session. */
  isRegistered: (accountIndex: number) => boolean;
  /** The vault generation; a change means remembered logins were reset meanwhile. */
  vaultGeneration: () => string;
  getApiKeyIndex: () => number;
  /** The remembered signer of the pair, unlocking its passkey envelope when it has one. */
  readSigner: (accountIndex: number, apiKeyIndex: number) => Promise<Signer | null>;
  /** The public key the exchange has registered for the pair. */
  fetchPublicKey: (accountIndex: number, apiKeyIndex: number) => Promise<string | undefined>;
  loadSignerModule: () => Promise<unknown>;
  createClient: Signers['createClient'];
  /** The layer-2 chain id of the build's network. */
  chainId: number;
  /** Runs after a key was installed (the signer integrity warning). */
  afterInstall: () => void;
  capture: (value: unknown, context?: CaptureContext) => unknown;
}

export function createVerifyRememberedKey(deps: VerifyRememberedKeyDeps) {
  return async function verifyRememberedKey(accountIndex: number, force = false): Promise<KeyVerification> {
    if (deps.isRegistered(accountIndex) && !force) return 'verified';
    try {
      const generation = deps.vaultGeneration();
      const check = () => {
        if (deps.vaultGeneration() !== generation) throw new SignerStorageCancelledError();
      };
      const apiKeyIndex = deps.getApiKeyIndex();
      const signer = await deps.readSigner(accountIndex, apiKeyIndex);
      check();
      if (!signer) return 'failed';

      let registered: string | undefined;
      try {
        registered = await deps.fetchPublicKey(accountIndex, apiKeyIndex);
      } catch (error) {
        deps.capture(error, { tags: { feature: 'verify-remembered-key' } });
        return 'failed';
      }
      check();
      if (registered !== signer.pk) return 'revoked';

      await deps.loadSignerModule();
      check();
      const created = await deps.createClient({
        seed: signer.seed,
        chainId: deps.chainId,
        accountIndex,
        nonce: 0,
        apiKeyIndex,
      });
      check();
      // the seed must give the remembered key; anything else would sign for a key the exchange refuses
      if (created.pk !== signer.pk) return 'failed';
      deps.afterInstall();
      return 'verified';
    } catch (error) {
      if (!(error instanceof SignerStorageCancelledError)) deps.capture(error, { tags: { feature: 'verify-remembered-key' } });
      return 'failed';
    }
  };
}
