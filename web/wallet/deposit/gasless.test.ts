import { describe, expect, it } from 'vitest';
import { gaslessMinimumAmount, gaslessMinimumText, gaslessOffer, GASLESS_TABLE, type GaslessAddresses } from './gasless';

const USDC = '0x1111111111111111111111111111111111111111';
const QRV = '0x2222222222222222222222222222222222222222';
const USDG = '0x3333333333333333333333333333333333333333';
const DEPOSITOR = '0x4444444444444444444444444444444444444444';
const WEND_DEPOSITOR = '0x5555555555555555555555555555555555555555';
const WALLET = '0x6666666666666666666666666666666666666666';
const ADDRESSES: GaslessAddresses = { depositor: DEPOSITOR, usdc: USDC, qrv: QRV, wendDepositor: WEND_DEPOSITOR, wendUsdg: USDG };
// a build for a real exchange that configured only the main chain's depositor
const NO_WEND: GaslessAddresses = { ...ADDRESSES, wendDepositor: '', wendUsdg: '' };

describe('the gas-covered deposit offer', () => {
  it.each<[string, Partial<Parameters<typeof gaslessOffer>[0]>, string | null]>([
    ['USDC on chain 1, credited as margin', {}, 'USDC'],
    ['QRV on chain 1, a spot token', { token: { isSpot: true, l1Address: QRV } }, 'QRV'],
    ['the address compared without case', { token: { isSpot: false, l1Address: USDC.toUpperCase().replace('0X', '0x') } }, 'USDC'],
    ['USDG on the wendmark chain', { chainId: 4663, token: { isSpot: false, l1Address: USDG } }, 'USDG'],
    ['the remote switch off', { enabled: false }, null],
    ['a chain outside the table', { chainId: 42161 }, null],
    ['no wallet', { wallet: '' }, null],
    ['no token chosen', { token: null }, null],
    ['ETH (no token address)', { token: { isSpot: true, l1Address: '' } }, null],
    ['a token the depositor does not take', { token: { isSpot: true, l1Address: '0x7777777777777777777777777777777777777777' } }, null],
    ['QRV whose spot flag does not match the entry', { token: { isSpot: false, l1Address: QRV } }, null],
    ['USDC on the wendmark chain (not its entry)', { chainId: 4663 }, null],
    ['a build without the depositor', { addresses: { ...ADDRESSES, depositor: '' } }, null],
    ['the wendmark chain without its depositor', { chainId: 4663, token: { isSpot: false, l1Address: USDG }, addresses: NO_WEND }, null],
  ])('%s', (_name, change, token) => {
    const offer = gaslessOffer({ enabled: true, chainId: 1, wallet: WALLET, token: { isSpot: false, l1Address: USDC }, addresses: ADDRESSES, ...change });
    expect(offer?.entry.token ?? null).toBe(token);
    if (offer) expect(offer.depositor).toBe(offer.chainId === 4663 ? WEND_DEPOSITOR : DEPOSITOR);
  });

  it('states the minimum in whole tokens whatever the decimals', () => {
    const [usdc, qrv] = GASLESS_TABLE[1]!;
    expect([gaslessMinimumAmount(usdc!), gaslessMinimumAmount(qrv!)]).toEqual(['1', '1']);
    expect(gaslessMinimumText(qrv!)).toBe('Minimum gasless deposit is 1 QRV');
    expect(gaslessMinimumAmount({ ...usdc!, minimum: 1_500_000n })).toBe('1.5');
  });
});
