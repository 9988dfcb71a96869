// The firewall's captcha: its script is added once, the page waits for the service to appear, and
// the form is drawn in a full-screen overlay. Success or failure clears the store flag.
import { useEffect } from 'react';
import { useAppState } from '../../core/state/app_state';
import { buildSettings } from '../../services/build_settings';

export const CAPTCHA_SCRIPT_ID = 'AwsWAFScript';
export const CAPTCHA_MAX_WAITS = 10;

/** What the captcha service's script leaves on the window. */
export interface CaptchaService {
  renderCaptcha(element: HTMLElement, options: { apiKey: string; onSuccess: (token?: string) => void; onError: (error?: unknown) => void }): void;
}

type CaptchaWindow = Window & { AwsWafCaptcha?: CaptchaService };

/** The n-th wait (from 1): 100 ms more each time, at most 1 s. */
export const captchaWait = (n: number) => Math.min(n * 100, 1_000);

export interface CaptchaLoad {
  scriptUrl: string;
  apiKey: string;
  doc?: Document;
  win?: CaptchaWindow;
  /** called once: the captcha was solved (true) or could not be shown or failed (false) */
  done: (solved: boolean) => void;
}

/** Adds the script (once), waits for the service and renders the form; returns a cancel. */
export function loadCaptcha({ scriptUrl, apiKey, doc = document, win = window as CaptchaWindow, done }: CaptchaLoad): () => void {
  let cancelled = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let finished = false;
  const finish = (solved: boolean) => {
    if (finished || cancelled) return;
    finished = true;
    done(solved);
  };
  if (scriptUrl === '') {
    finish(false);
    return () => {};
  }
  if (!doc.getElementById(CAPTCHA_SCRIPT_ID)) {
    const script = doc.createElement('script');
    script.id = CAPTCHA_SCRIPT_ID;
    script.async = false;
    script.src = scriptUrl;
    doc.head.appendChild(script);
  }
  const render = (service: CaptchaService) => {
    const element = doc.getElementById('captchaForm');
    if (!element) return finish(false);
    doc.body.style.cursor = '';
    try {
      service.renderCaptcha(element, { apiKey, onSuccess: () => finish(true), onError: () => finish(false) });
    } catch {
      finish(false);
    }
  };
  let waits = 0;
  const check = () => {
    timer = null;
    if (cancelled) return;
    if (win.AwsWafCaptcha) return render(win.AwsWafCaptcha);
    if (waits >= CAPTCHA_MAX_WAITS) return finish(false);
    waits++;
    timer = setTimeout(check, captchaWait(waits));
  };
  check();
  return () => {
    cancelled = true;
    if (timer) clearTimeout(timer);
  };
}

/** The captcha overlay, shown while the store asks for it. */
export function CaptchaOverlay({ scriptUrl = buildSettings.captchaScriptUrl, apiKey = buildSettings.captchaApiKey }: { scriptUrl?: string; apiKey?: string }) {
  const show = useAppState((s) => s.showAWSWAFCaptcha);
  useEffect(() => {
    if (!show) return;
    return loadCaptcha({ scriptUrl, apiKey, done: () => useAppState.setState({ showAWSWAFCaptcha: false }) });
  }, [show, scriptUrl, apiKey]);
  if (!show) return null;
  return (
    <div id="modalOverlay" className="fixed inset-0 z-[1000] flex items-center justify-center bg-black/60">
      <div id="modal" className="rounded-lg bg-white p-6 text-black">
        <div id="captchaForm" />
      </div>
    </div>
  );
}
CaptchaOverlay.displayName = 'CaptchaOverlay';
