import { describe, expect, it } from 'vitest';
import { runStartSequence, type StartSteps } from './start_sequence';

function recordingSteps(readOnly: boolean) {
  const calls: string[] = [];
  let releaseRecord: () => void = () => {};
  const signers = { facade: true };
  const step = (name: string) => () => {
    calls.push(name);
  };
  const steps: Required<StartSteps> = {
    isReadOnlySession: () => readOnly,
    startErrorReporting: () => {
      calls.push('startErrorReporting');
      return new Promise<void>((resolve) => (releaseRecord = resolve));
    },
    registerStaleBuildRecovery: step('registerStaleBuildRecovery'),
    publishCaptchaSettings: step('publishCaptchaSettings'),
    syncTheme: step('syncTheme'),
    buildSigners: () => {
      calls.push('buildSigners');
      return signers;
    },
    purgeLegacyStorage: step('purgeLegacyStorage'),
    initAnalytics: step('initAnalytics'),
    installEscapeFocusRule: step('installEscapeFocusRule'),
    setReadOnlyTokenHook: step('setReadOnlyTokenHook'),
    initCommonPackage: (given) => {
      calls.push(given === signers ? 'initCommonPackage(signers)' : 'initCommonPackage(?)');
    },
    loadPreferences: step('loadPreferences'),
    moveDismissedPaidActionFeeTerms: step('moveDismissedPaidActionFeeTerms'),
    applyUrlParameters: step('applyUrlParameters'),
    render: step('render'),
  };
  return { calls, steps, release: () => releaseRecord() };
}

const AFTER_REPORTING = [
  'registerStaleBuildRecovery',
  'publishCaptchaSettings',
  'syncTheme',
  'buildSigners',
  'purgeLegacyStorage',
  'initAnalytics',
  'installEscapeFocusRule',
  'setReadOnlyTokenHook',
  'initCommonPackage(signers)',
  'loadPreferences',
  'moveDismissedPaidActionFeeTerms',
  'applyUrlParameters',
  'render',
];

describe('the start sequence', () => {
  it('waits for the build record before any later step, then runs the steps in order', async () => {
    const { calls, steps, release } = recordingSteps(false);
    const done = runStartSequence(steps);
    await Promise.resolve();
    await Promise.resolve();
    expect(calls).toEqual(['startErrorReporting']);
    release();
    await done;
    expect(calls).toEqual(['startErrorReporting', ...AFTER_REPORTING]);
  });

  it('in a read-only session skips error reporting and analytics', async () => {
    const { calls, steps } = recordingSteps(true);
    await runStartSequence(steps);
    expect(calls).toEqual(AFTER_REPORTING.filter((name) => name !== 'initAnalytics'));
  });
});
