import { access } from 'node:fs/promises';
import path from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { parseJsonBig } from './jsonbig.ts';
import { call, loadSigner } from './signer_client.ts';
import { TxCaseContext, validTxCases } from './tx_cases.ts';
import { readTx } from './txfields.ts';
import type { TxInfo } from './txhash.ts';
import { DEFAULT_NATIVE_VERIFIER, DEFAULT_SIGNER_DIR, loadNativeCheck, loadVerifier, type Verifier } from './verify.ts';

// The native signature check and hash answer what the signer module answers: for good signatures
// and every way one can be wrong or malformed, and for the hashes of every kind of transaction.

const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;
const addon = process.env.TESTBED_NATIVE_VERIFIER || DEFAULT_NATIVE_VERIFIER;
const exists = (f: string) =>
  access(f).then(
    () => true,
    () => false,
  );
const built = (await exists(path.join(dir, 'signer.wasm'))) && (await exists(addon));
if (!built) console.warn(`native check skipped: needs ${path.join(dir, 'signer.wasm')} and ${addon} (testbed/scripts/build_native_verifier.sh)`);

const flip = (hex: string, byte: number) => hex.slice(0, 2 * byte) + ((parseInt(hex.slice(2 * byte, 2 * byte + 2), 16) ^ 1) >>> 0).toString(16).padStart(2, '0') + hex.slice(2 * byte + 2);
const b64 = (hex: string) => Buffer.from(hex, 'hex').toString('base64');

describe.skipIf(!built)('the native signature check', () => {
  let wasm: Verifier;
  let native: Verifier;
  let key: string;
  let other: string;
  let hash: string;
  let sig: string; // hex

  beforeAll(async () => {
    wasm = await loadVerifier(dir, '');
    native = await loadVerifier(dir, addon);
    const signer = await loadSigner(dir);
    const keyOf = async (seed: string) => {
      await call(signer, '_createClient', seed, 304, 1001, 0, 3, true);
      const change = await call(signer, '_signChangePubKey', 1001, `0x${'11'.repeat(65)}`, 0, 3);
      return Buffer.from(JSON.parse(change.txInfo as string).PubKey as string, 'base64').toString('hex');
    };
    other = await keyOf('6b'.repeat(32));
    key = await keyOf('5a'.repeat(32));
    const order = await call(signer, '_signCreateOrder', 1001, 0, 0, '1', '320000', 1, 0, 1, 0, '0', -1, 7);
    const { info } = readTx(14, parseJsonBig(order.txInfo as string) as TxInfo);
    hash = wasm.txHash(14, info, 304);
    sig = Buffer.from(info.Sig as string, 'base64').toString('hex');
  });

  it('stands in for the module where built, and not where it is something else or hashes otherwise', () => {
    expect([native.native, wasm.native]).toEqual([true, false]);
    const otherHash = (els: bigint[]) => wasm.messageHash(String(els.length));
    expect(loadNativeCheck(addon, otherHash)).toBeUndefined();
    const sameHash = (els: bigint[]) => native.messageHash(String(els.length));
    expect(loadNativeCheck(path.join(dir, 'signer-runtime.js'), sameHash)).toBeUndefined();
    expect(loadNativeCheck(path.join(dir, 'no-such.node'), sameHash)).toBeUndefined();
  });

  it('hashes every kind of transaction as the signer did, and auth-token messages as the module does', async () => {
    const signer = await loadSigner(dir);
    await call(signer, '_createClient', '5a'.repeat(32), 304, 1001, 0, 3, true);
    const cases = await validTxCases(new TxCaseContext(signer, 304, 1001, 1002, 3));
    for (const [name, type, signed] of cases) {
      const { info } = readTx(type, parseJsonBig(signed.txInfo) as TxInfo);
      expect([name, native.txHash(type, info, 304), wasm.txHash(type, info, 304)]).toEqual([name, signed.txHash, signed.txHash]);
    }
    for (const message of ['', '1767225600:1001:3', 'x'.repeat(8), 'é'.repeat(13)]) expect(native.messageHash(message)).toBe(wasm.messageHash(message));
  });

  it.each<[string, () => [string, string, string], boolean]>([
    ['the signature in Base64', () => [key, hash, b64(sig)], true],
    ['the signature in hex', () => [key, hash, sig], true],
    ['capital hex digits', () => [key.toUpperCase(), hash.toUpperCase(), sig.toUpperCase()], true],
    ['s tampered', () => [key, hash, flip(sig, 3)], false],
    ['e tampered', () => [key, hash, flip(sig, 43)], false],
    ['the hash tampered', () => [key, flip(hash, 0), sig], false],
    ['another key', () => [other, hash, sig], false],
    ['the key at infinity', () => [`${'00'.repeat(40)}`, hash, sig], false],
    ['s and e above the group order', () => [key, hash, 'ff'.repeat(80)], false],
    ['a key one byte short', () => [key.slice(2), hash, sig], false],
    ['a key with a non-hex digit', () => [`${key.slice(0, -1)}g`, hash, sig], false],
    ['a hash one byte long', () => [key, `${hash}00`, sig], false],
    ['a signature one byte short', () => [key, hash, sig.slice(2)], false],
    ['a Base64 signature of 81 bytes', () => [key, hash, b64(`${sig}00`)], false],
    ['a Base64 signature without its padding', () => [key, hash, b64(sig).replace(/=+$/, '')], false],
    ['Base64 with a character outside the alphabet', () => [key, hash, `${b64(sig).slice(0, 10)}-${b64(sig).slice(11)}`], false],
  ])('%s: the module and the native check agree', (_name, args, expected) => {
    const [k, h, s] = args();
    expect(wasm.verify(k, h, s)).toBe(expected);
    expect(native.verify(k, h, s)).toBe(expected);
  });

  it('answers alike on many signatures and their tampered copies', async () => {
    const signer = await loadSigner(dir);
    await call(signer, '_createClient', '5a'.repeat(32), 304, 1001, 0, 3, true);
    for (let k = 0; k < 40; k++) {
      const order = await call(signer, '_signCreateOrder', 1001, 0, k, '1', String(300000 + k), k & 1, 0, 1, 0, '0', -1, 100 + k);
      const { info } = readTx(14, parseJsonBig(order.txInfo as string) as TxInfo);
      const h = wasm.txHash(14, info, 304);
      const s = Buffer.from(info.Sig as string, 'base64').toString('hex');
      const bad = flip(s, k % 80);
      expect([native.verify(key, h, s), native.verify(key, h, bad)]).toEqual([wasm.verify(key, h, s), wasm.verify(key, h, bad)]);
      expect(native.verify(key, h, s)).toBe(true);
    }
  });
});
