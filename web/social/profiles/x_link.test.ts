import { describe, expect, it, vi } from 'vitest';
import { captureXCallback, classifyXCallback, requiredField, takeXCallback, xAuthorizeTarget } from './x_link';

describe('the X authorisation address', () => {
  const origin = 'https://x.example';
  it.each([
    ['https on the X origin', 'https://x.example/i/oauth2/authorize?state=s', 'https://x.example/i/oauth2/authorize?state=s'],
    ['another host', 'https://evil.test/i/oauth2/authorize', null],
    ['a look-alike host', 'https://x.example.evil.test/authorize', null],
    ['http on the X host', 'http://x.example/authorize', null],
    ['credentials in the address', 'https://user:pw@x.example/authorize', null],
    ['a script address', 'javascript:alert(1)', null],
    ['not an address', 'x.example/authorize', null],
  ])('%s', (_n, url, target) => expect(xAuthorizeTarget(url, origin)).toBe(target));

  it('is never followed without a configured origin', () => expect(xAuthorizeTarget('https://x.example/a', '')).toBeNull());

  it('a missing or empty field fails naming it', () => {
    expect(() => requiredField({ authorize_url: '' }, 'authorize_url')).toThrow('missing authorize_url');
    expect(() => requiredField({}, 'x_handle')).toThrow('missing x_handle');
    expect(requiredField({ x_handle: 'joe' }, 'x_handle')).toBe('joe');
  });
});

describe('the X callback', () => {
  it.each([
    [{ code: 'c', state: 's', error: null }, 'complete'],
    [{ code: null, state: null, error: null }, 'reload'],
    [{ code: null, state: 's', error: 'access_denied' }, 'denied'],
    [{ code: null, state: 's', error: null }, 'missing_code'],
    [{ code: 'c', state: null, error: null }, 'missing_code'],
    [{ code: null, state: null, error: 'server_error' }, 'missing_code'],
  ])('%j is %s', (values, kind) => expect(classifyXCallback(values)).toBe(kind));

  it('takes the values out of the address once, leaves other paths alone, and a second take reads as a reload', () => {
    const history = { state: { idx: 1 }, replaceState: vi.fn() };
    captureXCallback({ pathname: '/trade/ETH', search: '?code=zzz' }, history);
    expect(history.replaceState).not.toHaveBeenCalled();
    captureXCallback({ pathname: '/connect/x/callback', search: '?code=abc&state=st' }, history);
    expect(history.replaceState).toHaveBeenCalledWith({ idx: 1 }, '', '/connect/x/callback');
    expect(takeXCallback()).toEqual({ code: 'abc', state: 'st', error: null });
    expect(classifyXCallback(takeXCallback())).toBe('reload');
  });
});
