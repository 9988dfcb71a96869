import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { afterEach, describe, expect, it } from 'vitest';
import { initCommonPackage, resetCommonPackageForTests } from '../../core/init/init_common_package';
import { createPageCoreOptions } from '../../core/init/page_core_options';
import type { SignerRuntimeLike } from '../../core/signing/signer_loader';
import { pageApi } from '../rest/page_registry';
import { createPageSigningFromCore } from './page_signing';

const wasmDir = new URL('../../../build/signer/wasm/', import.meta.url);
const haveModule = existsSync(new URL('signer.wasm', wasmDir));

afterEach(resetCommonPackageForTests);

describe.skipIf(!haveModule)('the page signing services', () => {
  it('hand the guarded facade to the core, whose REST client then signs auth tokens with it', async () => {
    const { SignerRuntime } = (await import(/* @vite-ignore */ new URL('signer-runtime.js', wasmDir).href)) as {
      SignerRuntime: new (o: object) => SignerRuntimeLike;
    };
    const bytes = new Uint8Array(await readFile(new URL('signer.wasm', wasmDir)));
    const target = {};
    const signing = createPageSigningFromCore({
      getWindow: () => target,
      storage: () => undefined,
      loader: {
        createRuntime: () => new SignerRuntime({ target, console: { log() {}, error() {} } }),
        fetch: async () => new Response(bytes, { headers: { 'content-type': 'application/wasm' } }),
      },
    });
    initCommonPackage(
      createPageCoreOptions({
        env: 'mainnet',
        restApiBase: 'http://127.0.0.1:9',
        apiClients: {},
        signers: signing.guardedSigners,
        showToastFromError: () => {},
        boEnabled: false,
        getMobileLoginL1Address: () => '',
        getCachedQueryData: (key) => key[0] === 'isRegistered' && key[1] === 21,
        storage: { getItem: (k) => (k === 'apiKeyIndex' ? '3' : null), setItem: () => {} },
        viewportWidthAtLoad: 1280,
      }),
    );
    await signing.loadSignerModule();
    await signing.signers.createClient({ seed: '5a'.repeat(32), chainId: 304, accountIndex: 21, nonce: 0, apiKeyIndex: 3 });
    const token = await pageApi.tokens.getAuthToken(21);
    expect(token?.token).toMatch(/^\d+:21:3:[0-9a-f]{160}$/);
  });
});
