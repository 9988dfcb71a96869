// The order of the page's start. The entry module hands in one function per step and waits for
// this sequence while it is evaluated; the steps of subsystems that are not part of this page yet
// are left out of the list and skipped.
export interface StartSteps {
  isReadOnlySession(): boolean;
  /** 1: reads the build record ("no-store") and starts error reporting; awaited. */
  startErrorReporting(): Promise<unknown>;
  /** 2: the stale-build recovery listener. */
  registerStaleBuildRecovery?(): void;
  /** 3: the captcha service settings for the captcha client. */
  publishCaptchaSettings?(): void;
  /** 4: the theme attribute, now and on every change. */
  syncTheme(): void;
  /** 5: the signing facade over the signer module. */
  buildSigners(): object;
  /** 6 */
  purgeLegacyStorage(): void;
  /** 7: product analytics. */
  initAnalytics?(): void;
  /** 8 */
  installEscapeFocusRule(): void;
  /** 9: the REST client's read-only-token hook. */
  setReadOnlyTokenHook(): void;
  /** 10 */
  initCommonPackage(signers: object): void;
  /** 11 */
  loadPreferences(): void;
  /** 12 */
  moveDismissedPaidActionFeeTerms(): void;
  /** 13 */
  applyUrlParameters(): void;
  /** 14: renders the application into #root. */
  render(): void;
}

export async function runStartSequence(steps: StartSteps): Promise<void> {
  const readOnly = steps.isReadOnlySession();
  if (!readOnly) await steps.startErrorReporting();
  steps.registerStaleBuildRecovery?.();
  steps.publishCaptchaSettings?.();
  steps.syncTheme();
  const signers = steps.buildSigners();
  steps.purgeLegacyStorage();
  if (!readOnly) steps.initAnalytics?.();
  steps.installEscapeFocusRule();
  steps.setReadOnlyTokenHook();
  steps.initCommonPackage(signers);
  steps.loadPreferences();
  steps.moveDismissedPaidActionFeeTerms();
  steps.applyUrlParameters();
  steps.render();
}
