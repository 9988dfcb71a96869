// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PasskeyError } from '../core/signing/passkey_keys';
import { PasskeyPromptChannel, type PasskeyPromptRequest } from '../core/signing/passkey_prompt_channel';
import { PasskeyPrompt } from './passkey_prompt';

afterEach(cleanup);

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function mount(request: Partial<PasskeyPromptRequest> & Pick<PasskeyPromptRequest, 'run'>, available = true) {
  const channel = new PasskeyPromptChannel();
  render(<PasskeyPrompt channel={channel} available={() => available} />);
  let outcome: Promise<string>;
  act(() => {
    outcome = channel.open({ mode: 'save', ...request });
  });
  return { channel, outcome: outcome! };
}

describe('PasskeyPrompt', () => {
  it('unlocks on opening and closes when the passkey answers', async () => {
    const run = vi.fn(async () => {});
    const { outcome } = mount({ mode: 'unlock', autoSubmit: true, run });
    expect(await outcome).toBe('submitted');
    expect(run).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('passkey-prompt-unlock')).toBeNull();
  });

  it('runs one request at a time and keeps the dialog open with the failure text', async () => {
    const pending = deferred();
    const run = vi.fn(() => pending.promise);
    mount({ mode: 'save', run });
    expect(screen.getByText('Save with a passkey')).toBeTruthy();
    fireEvent.click(screen.getByTestId('passkey-prompt-submit'));
    fireEvent.click(screen.getByTestId('passkey-prompt-submit'));
    expect(run).toHaveBeenCalledTimes(1);
    await act(async () => pending.reject(new PasskeyError('This passkey does not support encrypted storage. Use your wallet instead.')));
    const alert = screen.getByTestId('passkey-prompt-failed');
    expect(alert.textContent).toContain('No unencrypted key was saved.');
    expect(alert.textContent).toContain('This passkey does not support encrypted storage.');
    expect(screen.queryByTestId('passkey-prompt-create-new')).toBeNull();
    expect(screen.getByTestId('passkey-prompt-save')).toBeTruthy();
  });

  it('offers a new credential after a failed reuse', async () => {
    const run = vi.fn(async (_signal: AbortSignal, options: { newCredential: boolean }) => {
      if (!options.newCredential) throw new PasskeyError('Passkey was not selected.');
    });
    const { outcome } = mount({ mode: 'reuse', run });
    await act(async () => fireEvent.click(screen.getByTestId('passkey-prompt-submit')));
    await act(async () => fireEvent.click(screen.getByTestId('passkey-prompt-create-new')));
    expect(run.mock.calls.map((c) => c[1])).toEqual([{ newCredential: false }, { newCredential: true }]);
    expect(await outcome).toBe('submitted');
  });

  it('aborts the request in flight when closed, and answers the alternative', async () => {
    let signal: AbortSignal | undefined;
    const { outcome } = mount({ mode: 'unlock', autoSubmit: true, run: (s) => ((signal = s), new Promise(() => {})) });
    await act(async () => fireEvent.click(screen.getByTestId('passkey-prompt-close')));
    expect(signal?.aborted).toBe(true);
    expect(await outcome).toBe('closed');

    const second = mount({ mode: 'unlock', run: async () => {} });
    expect(screen.getByText('Use wallet instead')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId('passkey-prompt-secondary')));
    expect(await second.outcome).toBe('secondary');
  });

  it('disables the request without passkey support', () => {
    const run = vi.fn(async () => {});
    mount({ mode: 'unlock', autoSubmit: true, subAccount: true, run }, false);
    expect(screen.getByText('Unlock your sub-account trading key')).toBeTruthy();
    expect(screen.getByTestId('passkey-prompt-unavailable').textContent).toContain('Passkeys are unavailable');
    expect((screen.getByTestId('passkey-prompt-submit') as HTMLButtonElement).disabled).toBe(true);
    expect(run).not.toHaveBeenCalled();
  });
});
