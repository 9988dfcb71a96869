import { describe, expect, it } from 'vitest';
import { blockchainCredentialToken, complianceInput, runsComplianceScreening } from './compliance';
import { fakeKit } from './connect/test_kit';

const b64 = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const jwt = (payload: unknown) => `${b64({ alg: 'RS256' })}.${b64(payload)}.sig`;

describe('the compliance kit', () => {
  it.each([
    ['a verified blockchain credential', jwt({ verified_credentials: [{ format: 'email' }, { format: 'blockchain', address: '0x1' }] }), true],
    ['only an e-mail credential', jwt({ verified_credentials: [{ format: 'email' }] }), false],
    ['no credentials', jwt({ sub: 'u' }), false],
    ['not a token', 'abc', false],
    ['a payload that is not JSON', 'a.%%%.c', false],
    ['nothing', null, false],
  ])('gets the session token with %s: %s', (_name, token, handed) => {
    expect(blockchainCredentialToken(token)).toBe(handed ? token : null);
  });

  it("hands the kit the address, the wallet kit's adapter and the last access-text signature as EIP-191 proof", () => {
    const kit = fakeKit({ loaded: true });
    const token = jwt({ verified_credentials: [{ format: 'blockchain' }] });
    kit.sessionToken = () => token;
    const input = complianceInput('0xabc', kit, { message: 'Access Quarvel account.', signature: '0xsig' }, 'env-id');
    expect(input).toMatchObject({ address: '0xabc', adapter: { name: 'dynamic', environmentId: 'env-id' }, proof: { method: 'eip191', message: 'Access Quarvel account.', signature: '0xsig' } });
    expect(input.adapter.getToken()).toBe(token);
    expect(complianceInput('0xabc', null, null, '').adapter.getToken()).toBeNull();
  });

  it.each([
    [true, true, true, true],
    [false, true, true, false],
    [true, false, true, false],
    [true, true, false, false],
  ])('screens (kit %s, main network %s, IndexedDB %s): %s', (registered, mainnet, idb, runs) => {
    expect(runsComplianceScreening(registered, mainnet, idb)).toBe(runs);
  });
});
