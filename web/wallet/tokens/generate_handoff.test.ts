import { webcrypto } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { generateHandOff, isSilentHandOffError, type GenerateHandOffDeps } from './generate_handoff';
import { openHandOff } from './handoff_token';

const subtle = webcrypto.subtle as unknown as SubtleCrypto;
const NOW = 1_800_000_000_000;
const ADDRESS = '0x' + '5a'.repeat(20);

function deps(overrides: Partial<GenerateHandOffDeps> = {}) {
  const log: string[] = [];
  const d: GenerateHandOffDeps = {
    accountIndex: () => 1001,
    address: () => ADDRESS,
    checkSecureRandom: () => void log.push('check random'),
    makeKey: async (a) => {
      log.push(`make key ${a}`);
      return { seed: 'fresh-seed', pk: 'fresh-pk', body: 'register fresh-pk at slot 1', nonce: 3 };
    },
    signMessage: async (m) => {
      log.push(`sign ${m}`);
      return '0xsig';
    },
    randomBytes: () => (n) => webcrypto.getRandomValues(new Uint8Array(n)),
    subtle: () => subtle,
    nowMs: () => NOW,
    waitForSigner: async () => void log.push('signer ready'),
    sendKeyChange: async (c) => void log.push(`send ${c.accountIndex}/${c.apiKeyIndex} nonce ${c.nonce} ${c.signature}`),
    setMobileLoginSignature: (v) => void log.push(`remember ${v.pk}`),
    linkOrigin: (mobile) => (mobile ? 'https://app.example' : 'http://localhost:4173'),
    market: () => 'ETH',
    ...overrides,
  };
  return { d, log };
}

describe('generateHandOff', () => {
  it('registers a fresh QR-slot key with the wallet signature and sends that key in the link', async () => {
    const { d, log } = deps();
    const out = await generateHandOff({}, d);
    expect(out).not.toBeNull();
    const url = new URL(out!.qrData);
    expect(`${url.origin}${url.pathname}`).toBe('http://localhost:4173/trade/ETH/');
    const opened = await openHandOff(url.searchParams.get('d')!, out!.password, NOW / 1000, subtle);
    expect(opened).toEqual({ address: ADDRESS, accountIndex: 1001, seed: 'fresh-seed', pk: 'fresh-pk' });
    expect(log).toEqual(['check random', 'make key 1001', 'sign register fresh-pk at slot 1', 'signer ready', 'send 1001/1 nonce 3 0xsig', 'remember fresh-pk']);
    expect((await generateHandOff({ forMobileApp: true }, deps().d))!.qrData.startsWith('https://app.example/trade/ETH/?d=')).toBe(true);
  });

  it('ends silently on an empty signature and registers nothing without a link origin', async () => {
    const empty = deps({ signMessage: async () => '' });
    expect(await generateHandOff({}, empty.d)).toBeNull();
    expect(empty.log.some((l) => l.startsWith('send'))).toBe(false);
    const noOrigin = deps({ linkOrigin: () => '' });
    await expect(generateHandOff({}, noOrigin.d)).rejects.toThrow('qr_login_no_public_origin');
    expect(noOrigin.log).toEqual([]);
  });

  it.each([
    [{ code: 4001 }, true],
    [new Error('User rejected the request.'), true],
    [{ cause: { code: 4001 } }, true],
    [{ code: 21504, message: 'fail to l1 signature' }, false],
    [new Error('network down'), false],
  ])('silent error %o -> %s', (error, silent) => expect(isSilentHandOffError(error)).toBe(silent));
});
