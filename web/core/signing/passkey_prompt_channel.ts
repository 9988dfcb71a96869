// Requests for the passkey prompt. The core asks; the prompt view (mounted by the page) shows one
// request at a time and settles it. Without a mounted view the caller decides what to do.

export type PasskeyPromptMode = 'save' | 'reuse' | 'unlock';

/** How a prompt ended: its request succeeded, the user chose the alternative, or it was closed. */
export type PasskeyPromptOutcome = 'submitted' | 'secondary' | 'closed';

export interface PasskeyPromptRequest {
  mode: PasskeyPromptMode;
  /** The unlock title names a sub-account. */
  subAccount?: boolean;
  /** Start the request as soon as the prompt opens (the unlock prompt). */
  autoSubmit?: boolean;
  /** The passkey request of the submit button; `newCredential` from "Create a new passkey instead". */
  run: (signal: AbortSignal, options: { newCredential: boolean }) => Promise<void>;
}

export interface OpenPasskeyPrompt extends PasskeyPromptRequest {
  settle: (outcome: PasskeyPromptOutcome) => void;
}

type Listener = (current: OpenPasskeyPrompt | null) => void;

export class PasskeyPromptChannel {
  private readonly queue: OpenPasskeyPrompt[] = [];
  private readonly listeners = new Set<Listener>();
  private hosts = 0;

  /** Whether a prompt view is mounted. */
  hasHost(): boolean {
    return this.hosts > 0;
  }

  current(): OpenPasskeyPrompt | null {
    return this.queue[0] ?? null;
  }

  open(request: PasskeyPromptRequest): Promise<PasskeyPromptOutcome> {
    return new Promise((resolve) => {
      let settled = false;
      const entry: OpenPasskeyPrompt = {
        ...request,
        settle: (outcome) => {
          if (settled) return;
          settled = true;
          const index = this.queue.indexOf(entry);
          if (index >= 0) this.queue.splice(index, 1);
          resolve(outcome);
          this.emit();
        },
      };
      this.queue.push(entry);
      this.emit();
    });
  }

  /** The view subscribes while mounted; the listener gets the prompt to show (or null). */
  subscribe(listener: Listener): () => void {
    this.hosts++;
    this.listeners.add(listener);
    listener(this.current());
    return () => {
      this.hosts--;
      this.listeners.delete(listener);
    };
  }

  private emit(): void {
    const current = this.current();
    for (const listener of [...this.listeners]) listener(current);
  }
}
