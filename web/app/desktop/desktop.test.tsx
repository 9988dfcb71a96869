// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { NoticeToaster } from '../notices/notices';
import { showVersionToast, SNOOZE_MS, UPGRADE_COUNTDOWN_S, VERSION_TOAST_ID } from '../layout/version_poll';
import { showDesktopUpdateToast, startUpdateLoop, UPDATE_CYCLE_MS, type UpdateLoopDeps } from './DesktopUpdater';
import { classifyExternal, navigateWithinPage, openExternal, prepareExternalWindow, type ExternalDeps } from '../../services/desktop/external';
import { HandOffError, handOffClaims, linkToken, tokenFromLinks, type HandOffReceiver } from '../../services/desktop/hand_off';
import { fillFrom } from '../../wallet/tokens/PasscodeInput';
import QRLoginReceiveModal, { forgetSettledHandOffs, type DeepLinkSource } from './QRLoginReceiveModal';
import type { UpdaterClient, UpdateRecord } from '../../services/desktop/updater_client';
import { provideAppParts } from '../../services/app_parts';

let toastsShown = false;
afterEach(async () => {
  vi.useRealTimers();
  if (toastsShown) {
    act(() => void toast.dismiss());
    // a dismissed toast leaves on a timer of its own: the page is torn down once it has left
    await waitFor(() => expect(document.querySelector('[data-sonner-toast]')).toBeNull());
    toastsShown = false;
  }
  cleanup();
});

// ---- the update loop ------------------------------------------------------------------------------

const UPDATE: UpdateRecord = { rid: 7, currentVersion: '6.0.75', version: '6.0.76', date: null, body: null, rawJson: {} };

function fakeLoop(answers: { check: () => Promise<UpdateRecord | null>; download?: () => Promise<number> }, desktop = true) {
  const calls: string[] = [];
  const toasts: { version: string; apply: () => Promise<void> }[] = [];
  const client: UpdaterClient = {
    check: () => {
      calls.push('check');
      return answers.check();
    },
    download: (u) => {
      calls.push(`download ${u.rid}`);
      return answers.download ? answers.download() : Promise.resolve(11);
    },
    install: (u, bytes) => {
      calls.push(`install ${u.rid} ${bytes}`);
      return Promise.resolve();
    },
    restart: () => {
      calls.push('restart');
      return Promise.resolve();
    },
  };
  const deps: UpdateLoopDeps = {
    desktop,
    loadClient: () => Promise.resolve(client),
    showToast: (version, apply) => toasts.push({ version, apply }),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  return { calls, toasts, deps };
}

describe('desktop update loop', () => {
  it('checks at once and every 300,000 ms; no update means no download and no toast', async () => {
    vi.useFakeTimers();
    const loop = fakeLoop({ check: () => Promise.resolve(null) });
    const stop = startUpdateLoop(loop.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.calls).toEqual(['check']);
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS - 1);
    expect(loop.calls).toEqual(['check']);
    await vi.advanceTimersByTimeAsync(1);
    expect(loop.calls).toEqual(['check', 'check']);
    stop();
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS * 3);
    expect(loop.calls).toHaveLength(2);
    expect(loop.toasts).toEqual([]);
  });

  it('downloads a found update, offers it, and applies it as install then restart', async () => {
    vi.useFakeTimers();
    const loop = fakeLoop({ check: () => Promise.resolve(UPDATE) });
    const stop = startUpdateLoop(loop.deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.calls).toEqual(['check', 'download 7']);
    expect(loop.toasts.map((t) => t.version)).toEqual(['6.0.76']);
    await loop.toasts[0].apply();
    expect(loop.calls.slice(2)).toEqual(['install 7 11', 'restart']);
    stop();
  });

  it('a failing check or download shows nothing, and the next cycle runs', async () => {
    vi.useFakeTimers();
    let n = 0;
    const loop = fakeLoop({
      check: () => (++n === 1 ? Promise.reject(new Error('updates are not configured in this build')) : Promise.resolve(UPDATE)),
      download: () => (n === 2 ? Promise.reject(new Error('signature mismatch')) : Promise.resolve(12)),
    });
    const stop = startUpdateLoop(loop.deps);
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS);
    expect(loop.toasts).toEqual([]);
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS);
    expect(loop.calls).toEqual(['check', 'check', 'download 7', 'check', 'download 7']);
    expect(loop.toasts).toHaveLength(1);
    stop();
  });

  it('drops a tick that comes while a download still runs', async () => {
    vi.useFakeTimers();
    let finish: (rid: number) => void = () => {};
    const loop = fakeLoop({ check: () => Promise.resolve(UPDATE), download: () => new Promise<number>((r) => (finish = r)) });
    const stop = startUpdateLoop(loop.deps);
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS * 2);
    expect(loop.calls).toEqual(['check', 'download 7']);
    finish(13);
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.toasts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS);
    expect(loop.calls.filter((c) => c === 'check')).toHaveLength(2);
    stop();
  });

  it('does nothing in a browser', async () => {
    vi.useFakeTimers();
    const loop = fakeLoop({ check: () => Promise.resolve(UPDATE) }, false);
    const load = vi.fn(loop.deps.loadClient);
    startUpdateLoop({ ...loop.deps, loadClient: load });
    await vi.advanceTimersByTimeAsync(UPDATE_CYCLE_MS * 2);
    expect(load).not.toHaveBeenCalled();
    expect(loop.calls).toEqual([]);
  });

  it('the update replaces a web version toast and counts down to install then restart', async () => {
    toastsShown = true;
    render(<NoticeToaster />);
    act(() => showVersionToast('1.2.3', false));
    await screen.findByText('1.2.3');
    expect(screen.queryByTestId('version-countdown')).toBeNull();
    const apply = vi.fn(() => Promise.resolve());
    act(() => showDesktopUpdateToast('6.0.76', apply));
    await screen.findByText('v6.0.76');
    expect(screen.queryByText('1.2.3')).toBeNull();
    expect(screen.getAllByTestId('version-toast')).toHaveLength(1);
    expect(screen.getByTestId('version-countdown').textContent).toContain('60');
    fireEvent.click(screen.getByText('Update Quarvel'));
    await act(async () => void (await Promise.resolve()));
    expect(apply).toHaveBeenCalledTimes(1);
  });
});

describe('desktop update toast with the strategy close guard', () => {
  afterEach(() => provideAppParts({ updateApplyGuard: undefined }));

  it('the countdown asks first: "Keep running" installs nothing and the toast returns after the snooze; "Quit anyway" installs', async () => {
    toastsShown = true;
    vi.useFakeTimers();
    const answers = [false, true];
    const guard = vi.fn(() => Promise.resolve(answers.shift() ?? false));
    provideAppParts({ updateApplyGuard: () => guard });
    const apply = vi.fn(() => Promise.resolve());
    render(<NoticeToaster />);
    act(() => showDesktopUpdateToast('6.0.76', apply));
    await act(async () => void (await vi.advanceTimersByTimeAsync(100)));
    expect(screen.getByText('v6.0.76')).toBeTruthy();

    // the countdown runs out: the question comes first, and keeping the strategies sends nothing
    await act(async () => void (await vi.advanceTimersByTimeAsync(UPGRADE_COUNTDOWN_S * 1_000 + 1_000)));
    expect(guard).toHaveBeenCalledTimes(1);
    expect(apply).not.toHaveBeenCalled();
    const offered = () => toast.getToasts().some((t) => t.id === VERSION_TOAST_ID);
    expect(offered()).toBe(false);

    // offered again after the snooze; this time the strategies may stop
    await act(async () => void (await vi.advanceTimersByTimeAsync(SNOOZE_MS)));
    expect(offered()).toBe(true);
    expect(screen.getByText('v6.0.76')).toBeTruthy();
    fireEvent.click(screen.getByText('Update Quarvel'));
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    expect(guard).toHaveBeenCalledTimes(2);
    expect(apply).toHaveBeenCalledTimes(1);
  });
});

// ---- outside links ------------------------------------------------------------------------------

function externalDeps(over: Partial<ExternalDeps> = {}) {
  const opened: string[] = [];
  const reports: unknown[] = [];
  const here: string[] = [];
  const windows: { url: string; target: string; features?: string }[] = [];
  const deps: ExternalDeps = {
    desktop: true,
    publicOrigin: 'https://app.quarvel.example',
    open: (url) => {
      opened.push(url);
      return Promise.resolve();
    },
    windowOpen: (url, target, features) => {
      windows.push({ url, target, features });
      return null;
    },
    report: (e) => reports.push(e),
    navigateHere: (p) => here.push(p),
    ...over,
  };
  return { deps, opened, reports, here, windows };
}

describe('openExternal', () => {
  it.each([
    ['/explorer/blocks/5', { kind: 'path', path: '/explorer/blocks/5' }],
    ['https://docs.example/a?b=1', { kind: 'url', url: 'https://docs.example/a?b=1' }],
    ['http://127.0.0.1:8790/x', { kind: 'url', url: 'http://127.0.0.1:8790/x' }],
    ['javascript:alert(1)', { kind: 'refused' }],
    ['file:///etc/passwd', { kind: 'refused' }],
    ['//evil.example/x', { kind: 'refused' }],
    ['https://user:pw@host.example/', { kind: 'refused' }],
    ['explorer', { kind: 'refused' }],
  ])('%s is %o', (target, kind) => {
    expect(classifyExternal(target)).toEqual(kind);
  });

  it('inside the shell opens a page path on the public origin in the system browser', () => {
    const t = externalDeps();
    expect(openExternal('/explorer/blocks/5', t.deps)).toBe(true);
    expect(t.opened).toEqual(['https://app.quarvel.example/explorer/blocks/5']);
    expect(t.windows).toEqual([]);
  });

  it('inside the shell without a public origin opens a path in the window; refuses javascript:', () => {
    const t = externalDeps({ publicOrigin: '' });
    openExternal('/explorer/blocks/5', t.deps);
    expect(t.here).toEqual(['/explorer/blocks/5']);
    expect(openExternal('javascript:alert(1)', t.deps)).toBe(false);
    expect(t.opened).toEqual([]);
    expect(t.reports).toHaveLength(1);
  });

  // a new load of the window would start the whole application again (wallet, stream, signer)
  it('follows a path in the window through the history, which the router follows, without loading the page', () => {
    window.history.replaceState(null, '', '/trade/ETH');
    const before = window.history.length;
    const pops = vi.fn();
    window.addEventListener('popstate', pops);
    navigateWithinPage('/ethereum-gateway');
    window.removeEventListener('popstate', pops);
    expect(window.location.pathname).toBe('/ethereum-gateway');
    expect(window.history.length).toBe(before + 1);
    expect(pops).toHaveBeenCalledTimes(1);
  });

  it('reports a failing open command, and on the web opens a new tab without opener', async () => {
    const t = externalDeps({ open: () => Promise.reject(new Error('opener missing')) });
    openExternal('https://docs.example', t.deps);
    await Promise.resolve();
    await Promise.resolve();
    expect(t.reports).toHaveLength(1);
    const web = externalDeps({ desktop: false });
    openExternal('https://docs.example', web.deps);
    expect(web.windows).toEqual([{ url: 'https://docs.example/', target: '_blank', features: 'noopener,noreferrer' }]);
    expect(web.opened).toEqual([]);
  });

  it('prepareExternalWindow: the shell hands the address on; the web navigates or closes the prepared window', () => {
    const shell = externalDeps();
    const openLater = prepareExternalWindow(shell.deps);
    expect(openLater('https://a.example/')).toBe(true);
    expect(openLater()).toBe(true);
    expect(shell.opened).toEqual(['https://a.example/']);

    const made: { closed: boolean; opener: unknown; location: { href: string }; close(): void }[] = [];
    const windowOpen = () => {
      const w = { closed: false, opener: {} as unknown, location: { href: '' }, close() { this.closed = true; } };
      made.push(w);
      return w as unknown as Window;
    };
    const web = externalDeps({ desktop: false, windowOpen });
    const open = prepareExternalWindow(web.deps);
    expect(made).toHaveLength(1);
    expect(open('https://b.example/x')).toBe(true);
    expect(made[0]).toMatchObject({ opener: null, location: { href: 'https://b.example/x' } });
    const cancel = prepareExternalWindow(web.deps);
    expect(cancel()).toBe(true);
    expect(made[1].closed).toBe(true);
    const blocked = prepareExternalWindow(externalDeps({ desktop: false, windowOpen: () => null }).deps);
    expect(blocked('https://c.example')).toBe(false);
  });
});

// ---- deep-link sign-in ------------------------------------------------------------------------------

describe('hand-off links', () => {
  it.each([
    [['quarvel://desktop-login?d=', 'quarvel://desktop-login?d=first', 'quarvel://desktop-login?d=second'], 'first'],
    [['quarvel://desktop-login', 'quarvel://desktop-login?x=1'], null],
    [[], null],
    [null, null],
  ])('%o gives %s', (links, token) => {
    expect(tokenFromLinks(links)).toBe(token);
  });

  it('reads d from a link that does not parse by cutting it at the first "?"', () => {
    expect(linkToken('not a url?d=abc%20def&e=1')).toBe('abc def');
    expect(linkToken('no query')).toBe('');
  });

  it('reads unsecured token claims and nothing else', () => {
    const claims = btoa(JSON.stringify({ exp: 5, a: '0xabc' })).replace(/=+$/, '');
    expect(handOffClaims(`e30.${claims}.`)).toEqual({ exp: 5, a: '0xabc' });
    expect(handOffClaims('abc')).toBeNull();
    expect(handOffClaims('e30.!!!.')).toBeNull();
  });
});

describe('passcode boxes', () => {
  it.each([
    ['', 'a', 0, 'a', 1],
    ['ab', 'cdefghijklm', 2, 'abcdefghij', 9],
    ['abc', 'XY', 1, 'aXY', 3],
    ['', ' a b ', 0, 'ab', 2],
  ])('%j, writing %j from box %i, gives %j with the focus on box %i', (value, text, at, next, focus) => {
    expect(fillFrom(value, 10, at, text)).toEqual({ value: next, focus });
  });
});

function linkSource(current: string[] | null) {
  const listeners: ((links: string[]) => void)[] = [];
  const source: DeepLinkSource = {
    current: () => Promise.resolve(current),
    subscribe: (on) => {
      listeners.push(on);
      return Promise.resolve(() => Promise.resolve());
    },
  };
  return { source, send: (links: string[]) => act(() => listeners.forEach((l) => l(links))) };
}

const type = (text: string) => fireEvent.paste(screen.getByTestId('passcode-input-0'), { clipboardData: { getData: () => text } });

describe('QRLoginReceiveModal', () => {
  afterEach(forgetSettledHandOffs);

  it('a link once redeemed or cancelled does not ask again when the bar mounts anew; another link does', async () => {
    const receive = vi.fn<HandOffReceiver>(() => Promise.resolve());
    const shell = linkSource(['quarvel://desktop-login?d=abc']);
    const first = render(<QRLoginReceiveModal desktop links={shell.source} receive={receive} />);
    await screen.findByText('Link Desktop App');
    type('abcdefghij');
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(receive).toHaveBeenCalledTimes(1);
    first.unmount();
    // the shell still reports the link that started it
    render(<QRLoginReceiveModal desktop links={shell.source} receive={receive} />);
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(screen.queryByText('Link Desktop App')).toBeNull();
    cleanup();
    const other = linkSource(['quarvel://desktop-login?d=fresh']);
    render(<QRLoginReceiveModal desktop links={other.source} receive={receive} />);
    expect(await screen.findByText('Link Desktop App')).toBeTruthy();
  });

  it('does nothing outside the shell', async () => {
    const current = vi.fn(() => Promise.resolve(['quarvel://desktop-login?d=abc']));
    render(<QRLoginReceiveModal desktop={false} links={{ current, subscribe: vi.fn() }} receive={vi.fn()} />);
    await act(async () => void (await Promise.resolve()));
    expect(current).not.toHaveBeenCalled();
    expect(screen.queryByTestId('qr-login-receive-modal')).toBeNull();
  });

  it('never submits 9 characters; 10 send one redemption with a 500 ms settle, then the invalid text', async () => {
    const receive = vi.fn<HandOffReceiver>(() => Promise.reject(new HandOffError('invalid')));
    const links = linkSource(['quarvel://desktop-login?d=abc']);
    render(<QRLoginReceiveModal desktop links={links.source} receive={receive} />);
    expect(await screen.findByText('Link Desktop App')).toBeTruthy();
    expect(screen.getByText('Enter the 10-digit password shown on your desktop')).toBeTruthy();
    type('123456789');
    await act(async () => void (await Promise.resolve()));
    expect(receive).not.toHaveBeenCalled();
    fireEvent.change(screen.getByTestId('passcode-input-9'), { target: { value: 'Z' } });
    expect(await screen.findByTestId('qr-login-error')).toBeTruthy();
    expect(screen.getByTestId('qr-login-error').textContent).toBe('Invalid password or login link');
    expect(receive).toHaveBeenCalledTimes(1);
    expect(receive).toHaveBeenCalledWith(expect.objectContaining({ token: 'abc', password: '123456789Z', settleDelayMs: 500 }));
    // the passcode stays for correction; editing clears the error
    expect((screen.getByTestId('passcode-input-9') as HTMLInputElement).value).toBe('Z');
    fireEvent.keyDown(screen.getByTestId('passcode-input-9'), { key: 'Backspace' });
    expect(screen.queryByTestId('qr-login-error')).toBeNull();
  });

  it('shows the expired text, and a new link replaces the token and clears the passcode', async () => {
    const receive = vi.fn<HandOffReceiver>(() => Promise.reject(new HandOffError('expired')));
    const links = linkSource(null);
    render(<QRLoginReceiveModal desktop links={links.source} receive={receive} />);
    await act(async () => void (await Promise.resolve()));
    expect(screen.queryByText('Link Desktop App')).toBeNull();
    links.send(['quarvel://desktop-login?d=', 'quarvel://desktop-login?d=tok1']);
    await screen.findByText('Link Desktop App');
    type('abcdefghij');
    expect((await screen.findByTestId('qr-login-error')).textContent).toBe('Login link has expired. Please try again.');
    links.send(['quarvel://desktop-login?d=tok2']);
    expect(screen.queryByTestId('qr-login-error')).toBeNull();
    expect((screen.getByTestId('passcode-input-0') as HTMLInputElement).value).toBe('');
    type('abcdefghij');
    await act(async () => void (await Promise.resolve()));
    expect(receive.mock.calls.map((c) => c[0].token)).toEqual(['tok1', 'tok2']);
  });

  it('closes on success and on cancel', async () => {
    const links = linkSource(['quarvel://desktop-login?d=abc']);
    render(<QRLoginReceiveModal desktop links={links.source} receive={() => Promise.resolve()} />);
    await screen.findByText('Link Desktop App');
    type('abcdefghij');
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(screen.queryByText('Enter the 10-digit password shown on your desktop')).toBeNull();
    links.send(['quarvel://desktop-login?d=again']);
    await screen.findByText('Enter the 10-digit password shown on your desktop');
    fireEvent.click(screen.getByTestId('qr-login-cancel'));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(screen.queryByText('Enter the 10-digit password shown on your desktop')).toBeNull();
  });

  it('asks before switching: the account and short address, and only a yes lets the routine go on', async () => {
    const answers: boolean[] = [];
    const receive: HandOffReceiver = async (input) => {
      answers.push((await input.confirm?.({ accountIndex: 7, address: '0xAbCd000000000000000000000000000000001234' })) ?? true);
    };
    const links = linkSource(['quarvel://desktop-login?d=abc']);
    render(<QRLoginReceiveModal desktop links={links.source} receive={receive} />);
    await screen.findByText('Link Desktop App');
    type('abcdefghij');
    expect((await screen.findByTestId('qr-login-account-index')).textContent).toBe('#7');
    expect(screen.getByTestId('qr-login-account-address').textContent).toBe('0xAbCd…1234');
    fireEvent.click(screen.getByTestId('qr-login-decline'));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    links.send(['quarvel://desktop-login?d=again']);
    await screen.findByText('Enter the 10-digit password shown on your desktop');
    type('abcdefghij');
    fireEvent.click(await screen.findByTestId('qr-login-confirm'));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(answers).toEqual([false, true]);
  });
});
