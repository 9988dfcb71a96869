// Exposes the page's signing services to the end-to-end specs as window.harness, with the passkey
// prompt mounted as on the page.
import { createRoot } from 'react-dom/client';
import { createPageSigning } from '../../core/signing/page_signing';
import type { Signer } from '../../core/signing/signer_vault';
import { VAULT_DB_NAME, VAULT_RECORD_KEY, VAULT_STORE } from '../../core/signing/signer_vault';
import { PasskeyPrompt } from '../../wallet/passkey_prompt';

const signing = createPageSigning({
  chainId: 304,
  capture: (error) => {
    console.error('captured', error);
    return '';
  },
  getApiKeyIndex: () => 4,
  isRegistered: () => false,
  fetchPublicKey: async () => undefined,
});

const pair = (accountIndex: number, apiKeyIndex: number) => ({ accountIndex, apiKeyIndex });

function vaultRecord(): Promise<{ key: CryptoKey; iv: Uint8Array } | undefined> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(VAULT_DB_NAME, 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction(VAULT_STORE).objectStore(VAULT_STORE).get(VAULT_RECORD_KEY);
      get.onsuccess = () => {
        db.close();
        resolve(get.result);
      };
      get.onerror = () => reject(get.error);
    };
  });
}

const harness = {
  remember: (accountIndex: number, apiKeyIndex: number, signer: Signer) => signing.remembered.save(accountIndex, apiKeyIndex, signer),
  vaultRead: (accountIndex: number, apiKeyIndex: number) => signing.vault.read(accountIndex, apiKeyIndex),
  protect: (accountIndex: number, apiKeyIndex: number, signer: Signer, owner: string) =>
    signing.offerPasskeyProtection(pair(accountIndex, apiKeyIndex), signer, signer, owner),
  unlock: (accountIndex: number, apiKeyIndex: number) => signing.unlockWithPrompt(pair(accountIndex, apiKeyIndex)),
  passkeysAvailable: () => signing.passkeys.available(),
  async vaultKey() {
    const record = await vaultRecord();
    if (!record) return null;
    const exportable = await crypto.subtle.exportKey('raw', record.key).then(
      () => true,
      () => false,
    );
    return { extractable: record.key.extractable, exportable, ivLength: record.iv.length };
  },
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;

createRoot(document.getElementById('root')!).render(
  <PasskeyPrompt channel={signing.prompts} available={() => signing.passkeys.available()} />,
);
