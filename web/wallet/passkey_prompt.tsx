// The passkey prompt: saves a trading key under a passkey, protects another key with the wallet's
// passkey, or unlocks a protected key. It shows the requests of the core's prompt channel one at
// a time; closing it aborts the request in flight.
import { Dialog } from 'radix-ui';
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { PasskeyError } from '../core/signing/passkey_keys';
import type { OpenPasskeyPrompt, PasskeyPromptChannel, PasskeyPromptMode } from '../core/signing/passkey_prompt_channel';
import { SignerStorageCancelledError } from '../core/errors/signer_storage_errors';
import { translated } from '../core/signing/texts';

interface ModeTexts {
  title: [string, string];
  description: [string, string];
  secondary: [string, string];
  submit: [string, string];
}

const SESSION_ONLY: [string, string] = ['passkey_session_only', 'Continue this session'];

const MODES: Record<PasskeyPromptMode, ModeTexts> = {
  save: {
    title: ['passkey_save_title', 'Save with a passkey'],
    description: [
      'passkey_save_description',
      'Encrypt your trading key on this device with a new passkey. You confirm with it once per session.',
    ],
    secondary: SESSION_ONLY,
    submit: ['passkey_save_button', 'Create passkey'],
  },
  reuse: {
    title: ['passkey_reuse_title', 'Protect with your passkey'],
    description: [
      'passkey_reuse_description',
      'Encrypt this trading key with the passkey you already use for this wallet.',
    ],
    secondary: SESSION_ONLY,
    submit: ['passkey_reuse_button', 'Use passkey'],
  },
  unlock: {
    title: ['passkey_unlock_title', 'Unlock your trading key'],
    description: ['passkey_unlock_description', 'Confirm with your passkey to use the trading key saved on this device.'],
    secondary: ['passkey_use_wallet', 'Use wallet instead'],
    submit: ['passkey_unlock_button', 'Unlock with passkey'],
  },
};

const SUB_ACCOUNT_TITLE: [string, string] = ['passkey_unlock_sub_account_title', 'Unlock your sub-account trading key'];
const FAILED: [string, string] = [
  'passkey_failed',
  'Could not complete the passkey request. Try again, or use the alternative below. Passkey encryption must be supported by both your browser and passkey provider. No unencrypted key was saved.',
];
const UNAVAILABLE: [string, string] = ['passkey_unavailable', 'Passkeys are unavailable in this browser. Use the alternative below.'];
const CREATE_NEW: [string, string] = ['passkey_create_new', 'Create a new passkey instead'];

const text = ([key, english]: [string, string]) => translated(key, english);

function useCurrentPrompt(channel: PasskeyPromptChannel): OpenPasskeyPrompt | null {
  const subscribe = useCallback((onChange: () => void) => channel.subscribe(onChange), [channel]);
  return useSyncExternalStore(subscribe, () => channel.current(), () => null);
}

export interface PasskeyPromptProps {
  channel: PasskeyPromptChannel;
  /** Whether passkeys can be used in this browser. */
  available: () => boolean;
}

export function PasskeyPrompt({ channel, available }: PasskeyPromptProps) {
  const prompt = useCurrentPrompt(channel);
  return prompt ? <PromptDialog key={promptKey(prompt)} prompt={prompt} available={available()} /> : null;
}
PasskeyPrompt.displayName = 'PasskeyPrompt';

const keys = new WeakMap<OpenPasskeyPrompt, number>();
let nextKey = 1;
function promptKey(prompt: OpenPasskeyPrompt): number {
  let key = keys.get(prompt);
  if (key === undefined) {
    key = nextKey++;
    keys.set(prompt, key);
  }
  return key;
}

function PromptDialog({ prompt, available }: { prompt: OpenPasskeyPrompt; available: boolean }) {
  const texts = MODES[prompt.mode];
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const inFlight = useRef<AbortController | null>(null);
  const started = useRef(false);

  const submit = useCallback(
    async (newCredential: boolean) => {
      if (inFlight.current || !available) return;
      const controller = new AbortController();
      inFlight.current = controller;
      setBusy(true);
      setFailure(null);
      try {
        await prompt.run(controller.signal, { newCredential });
        if (!controller.signal.aborted) prompt.settle('submitted');
      } catch (error) {
        if (controller.signal.aborted || error instanceof SignerStorageCancelledError) return;
        setFailure(error instanceof PasskeyError ? error.message : '');
      } finally {
        if (inFlight.current === controller) inFlight.current = null;
        setBusy(false);
      }
    },
    [prompt, available],
  );

  const end = useCallback(
    (outcome: 'secondary' | 'closed') => {
      inFlight.current?.abort();
      inFlight.current = null;
      prompt.settle(outcome);
    },
    [prompt],
  );

  useEffect(() => {
    if (prompt.autoSubmit && !started.current) {
      started.current = true;
      void submit(false);
    }
  }, [prompt, submit]);

  useEffect(() => () => inFlight.current?.abort(), []);

  const title = prompt.mode === 'unlock' && prompt.subAccount ? text(SUB_ACCOUNT_TITLE) : text(texts.title);
  return (
    <Dialog.Root open onOpenChange={(open) => !open && end('closed')}>
      <Dialog.Portal>
        {/* above the dialog that asked for it (the authentication dialog, a signing step) */}
        <Dialog.Overlay className="fixed inset-0 z-[60] bg-black/60" />
        <Dialog.Content
          data-testid={`passkey-prompt-${prompt.mode}`}
          className="fixed left-1/2 top-1/2 z-[60] w-[420px] max-w-[92vw] -translate-x-1/2 -translate-y-1/2 rounded-lg bg-neutral-900 p-6 text-neutral-100 shadow-xl"
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
        >
          <Dialog.Title className="text-lg font-medium">{title}</Dialog.Title>
          <Dialog.Description className="mt-2 text-sm text-neutral-400">{text(texts.description)}</Dialog.Description>
          {!available && (
            <p role="alert" data-testid="passkey-prompt-unavailable" className="mt-4 text-sm text-amber-400">
              {text(UNAVAILABLE)}
            </p>
          )}
          {available && failure !== null && (
            <div role="alert" data-testid="passkey-prompt-failed" className="mt-4 text-sm text-amber-400">
              <p>{text(FAILED)}</p>
              {failure !== '' && <p className="mt-1">{failure}</p>}
              {prompt.mode === 'reuse' && (
                <button
                  type="button"
                  data-testid="passkey-prompt-create-new"
                  className="mt-2 cursor-pointer underline"
                  disabled={busy}
                  onClick={() => void submit(true)}
                >
                  {text(CREATE_NEW)}
                </button>
              )}
            </div>
          )}
          <div className="mt-6 flex justify-end gap-2">
            <button
              type="button"
              data-testid="passkey-prompt-secondary"
              className="cursor-pointer rounded px-3 py-2 text-sm text-neutral-300"
              onClick={() => end('secondary')}
            >
              {text(texts.secondary)}
            </button>
            <button
              type="button"
              data-testid="passkey-prompt-submit"
              className="cursor-pointer rounded bg-neutral-100 px-3 py-2 text-sm text-neutral-900 disabled:opacity-50"
              disabled={busy || !available}
              onClick={() => void submit(false)}
            >
              {text(texts.submit)}
            </button>
          </div>
          <Dialog.Close aria-label="Close" data-testid="passkey-prompt-close" className="absolute right-3 top-3 cursor-pointer text-neutral-500">
            ×
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
PromptDialog.displayName = 'PasskeyPromptDialog';
