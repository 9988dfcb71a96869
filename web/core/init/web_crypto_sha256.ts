import type { Sha256 } from './init_common_package';

export const SUBTLE_MISSING = 'sha256: crypto.subtle is not available';

/** SHA-256 through Web Crypto; fails with a clear text where the engine has no crypto.subtle. */
export function webCryptoSha256(getCrypto: () => Crypto | undefined = () => globalThis.crypto): Sha256 {
  return {
    async digest(data) {
      const subtle = getCrypto()?.subtle;
      if (!subtle) throw new Error(SUBTLE_MISSING);
      return new Uint8Array(await subtle.digest('SHA-256', new Uint8Array(data)));
    },
  };
}
