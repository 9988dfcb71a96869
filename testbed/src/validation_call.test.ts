import { access, readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { TxInfo } from './txhash.ts';
import { validateOnly, validationCall, type ValidateExports } from './validation_call.ts';
import { DEFAULT_SIGNER_DIR } from './verify.ts';

// The module's validation alone (qv_validate) answers what signing the same members on a client of
// the transaction's account and key answers: the same refusal text, or none. Both run in one module.

const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;
const wasmPath = path.join(dir, 'signer.wasm');
const built = await access(wasmPath).then(
  () => true,
  () => false,
);

async function load() {
  const mod = (await import(pathToFileURL(path.join(dir, 'signer-runtime.js')).href)) as { SignerRuntime: new (o: object) => any };
  const runtime = new mod.SignerRuntime({ target: {}, console: { log() {}, error() {} } });
  const wasm = (globalThis as unknown as { WebAssembly: { instantiate(b: Uint8Array, i: object): Promise<{ instance: { exports: Record<string, unknown> } }> } }).WebAssembly;
  const { instance } = await wasm.instantiate(await readFile(wasmPath), runtime.importObject);
  await runtime.run(instance);
  return { f: runtime.target as Record<string, (...a: unknown[]) => Promise<Record<string, unknown>>>, exports: instance.exports };
}

const later = BigInt(Date.now() + 300_000);
const order = (o: Partial<Record<string, bigint>> = {}) => ({ MarketIndex: 0n, ClientOrderIndex: 7n, BaseAmount: 100n, Price: 320000n, IsAsk: 0n, Type: 0n, TimeInForce: 1n, ReduceOnly: 0n, TriggerPrice: 0n, OrderExpiry: BigInt(Date.now() + 86_400_000), ...o });
const head = (o: Partial<Record<string, bigint>> = {}) => ({ AccountIndex: 1001n, ApiKeyIndex: 3n, Nonce: 5n, ExpiredAt: later, ...o });

const CASES: [string, number, TxInfo, Map<number, bigint>?][] = [
  ['a valid order', 14, { ...head(), OrderInfo: order() } as TxInfo],
  ['an order at price 0', 14, { ...head(), OrderInfo: order({ Price: 0n }) } as TxInfo],
  ['an order of size 0', 14, { ...head(), OrderInfo: order({ BaseAmount: 0n }) } as TxInfo],
  ['an order of an unknown type', 14, { ...head(), OrderInfo: order({ Type: 9n }) } as TxInfo],
  ['an order with an expiry of -1', 14, { ...head(), OrderInfo: order({ OrderExpiry: -1n }) } as TxInfo],
  ['an account below -1', 14, { ...head({ AccountIndex: -5n }), OrderInfo: order() } as TxInfo],
  ['API key 255', 14, { ...head({ ApiKeyIndex: 255n }), OrderInfo: order() } as TxInfo],
  ['a negative nonce', 14, { ...head({ Nonce: -2n }), OrderInfo: order() } as TxInfo],
  ['a nonce-skip order', 14, { ...head(), OrderInfo: order() } as TxInfo, new Map([[4, 1n]])],
  ['a cancel', 15, { ...head(), MarketIndex: 0n, Index: 281474976710656n } as TxInfo],
  ['a cancel of index -1', 15, { ...head(), MarketIndex: 0n, Index: -1n } as TxInfo],
  ['a leverage change', 20, { ...head(), MarketIndex: 0n, InitialMarginFraction: 500n, MarginMode: 0n } as TxInfo],
  ['a leverage change in mode 7', 20, { ...head(), MarketIndex: 0n, InitialMarginFraction: 500n, MarginMode: 7n } as TxInfo],
  ['four grouped orders', 28, { ...head(), GroupingType: 1n, Orders: [order(), order(), order(), order()] } as TxInfo],
  ['a grouped pair', 28, { ...head(), GroupingType: 1n, Orders: [order(), order({ Type: 4n, TriggerPrice: 330000n, BaseAmount: 0n, ReduceOnly: 1n, IsAsk: 1n })] } as TxInfo],
];

describe.skipIf(!built)('validation alone', () => {
  it('answers as signing on a throwaway client of the account and key does', async () => {
    const { f, exports } = await load();
    if (typeof exports.qv_validate !== 'function') return;
    const answers: [string, string | undefined, string | undefined][] = [];
    for (const [name, type, info, attributes = new Map()] of CASES) {
      const call = validationCall(type, info, attributes);
      const alone = validateOnly(exports as unknown as ValidateExports, call.fn, [304, call.account, 0, call.apiKeyIndex, call.skipNonce], call.args);
      const client = await f._createClient('76'.repeat(32), 304, call.account, 0, call.apiKeyIndex, call.skipNonce);
      let signed: string | undefined = typeof client.error === 'string' ? client.error : undefined;
      if (signed === undefined) {
        const r = await f[call.fn](...call.args);
        signed = typeof r.error === 'string' ? r.error : undefined;
      }
      await f._resetClients();
      answers.push([name, alone, signed]);
    }
    for (const [name, alone, signed] of answers) expect([name, alone]).toEqual([name, signed]);
    // the table holds both answers
    expect(answers.filter(([, a]) => a === undefined).length).toBeGreaterThan(2);
    expect(answers.filter(([, a]) => a !== undefined).length).toBeGreaterThan(5);
  });
});
