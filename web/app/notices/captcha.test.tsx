// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { CaptchaOverlay, CAPTCHA_SCRIPT_ID, type CaptchaService } from './captcha';

type W = Window & { AwsWafCaptcha?: CaptchaService };

describe('captcha overlay', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    document.getElementById(CAPTCHA_SCRIPT_ID)?.remove();
    delete (window as W).AwsWafCaptcha;
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    act(() => useAppState.setState({ showAWSWAFCaptcha: false }));
  });

  it('adds the script once, waits for the service, renders the form and clears the flag when solved', async () => {
    const renders: Array<{ element: HTMLElement; apiKey: string; onSuccess: () => void }> = [];
    act(() => useAppState.setState({ showAWSWAFCaptcha: true }));
    const view = render(<CaptchaOverlay scriptUrl="http://127.0.0.1:1/captcha.js" apiKey="KEY" />);
    expect(document.querySelectorAll(`#${CAPTCHA_SCRIPT_ID}`)).toHaveLength(1);
    const script = document.getElementById(CAPTCHA_SCRIPT_ID) as HTMLScriptElement;
    expect([script.src, script.async]).toEqual(['http://127.0.0.1:1/captcha.js', false]);
    expect(view.container.querySelector('#modalOverlay #modal #captchaForm')).not.toBeNull();
    // the stand-in service appears after the third wait (100 + 200 + 300 ms)
    await act(async () => vi.advanceTimersByTimeAsync(550));
    (window as W).AwsWafCaptcha = { renderCaptcha: (element, o) => renders.push({ element, ...o }) };
    await act(async () => vi.advanceTimersByTimeAsync(49));
    expect(renders).toHaveLength(0);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(renders).toHaveLength(1);
    expect(renders[0].element.id).toBe('captchaForm');
    expect(renders[0].apiKey).toBe('KEY');
    act(() => renders[0].onSuccess());
    expect(useAppState.getState().showAWSWAFCaptcha).toBe(false);
    expect(view.container.querySelector('#modalOverlay')).toBeNull();
  });

  it('gives up after ten waits and clears the flag so the page stays usable', async () => {
    act(() => useAppState.setState({ showAWSWAFCaptcha: true }));
    render(<CaptchaOverlay scriptUrl="http://127.0.0.1:1/captcha.js" apiKey="KEY" />);
    // 100 + 200 + ... + 1000 (waits 1 to 10) = 5,500 ms
    await act(async () => vi.advanceTimersByTimeAsync(5_499));
    expect(useAppState.getState().showAWSWAFCaptcha).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(useAppState.getState().showAWSWAFCaptcha).toBe(false);
  });

  it('with the service off the flag is cleared at once', () => {
    act(() => useAppState.setState({ showAWSWAFCaptcha: true }));
    render(<CaptchaOverlay scriptUrl="" apiKey="" />);
    expect(useAppState.getState().showAWSWAFCaptcha).toBe(false);
    expect(document.getElementById(CAPTCHA_SCRIPT_ID)).toBeNull();
  });
});
