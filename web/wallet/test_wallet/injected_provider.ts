// A wallet provider (EIP-1193) whose requests are answered by a function the host puts on the
// window under `bindingName`, announced to the page over EIP-6963. The function answers
// {result} or {error: {code, message}}. The installer is self-contained (no imports, no outer
// names) so that a test can hand it to the browser as an init script.
export interface InjectedWalletOptions {
  bindingName: string;
  uuid: string;
  name: string;
  rdns: string;
  icon: string;
}

export function installInjectedWallet(options: InjectedWalletOptions): void {
  type Listener = (...args: unknown[]) => void;
  type Answer = { result?: unknown; error?: { code: number; message: string }; events?: { event: string; value: unknown }[] };
  const scope = window as unknown as Record<string, unknown>;
  const listeners = new Map<string, Set<Listener>>();
  const emit = (event: string, value: unknown) => {
    for (const l of listeners.get(event) ?? []) {
      try {
        l(value);
      } catch {
        // a listener's failure is the listener's
      }
    }
  };
  const provider = {
    isQuarvelTestWallet: true,
    async request(args: { method: string; params?: unknown }): Promise<unknown> {
      const call = scope[options.bindingName] as ((payload: { method: string; params?: unknown }) => Promise<Answer>) | undefined;
      if (typeof call !== 'function') throw Object.assign(new Error('The wallet is not available'), { code: 4900 });
      const answer = await call({ method: args.method, params: args.params ?? [] });
      if (answer && answer.error) throw Object.assign(new Error(answer.error.message), { code: answer.error.code });
      for (const e of answer?.events ?? []) setTimeout(() => emit(e.event, e.value), 0);
      return answer ? answer.result : undefined;
    },
    on(event: string, listener: Listener) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(listener);
    },
    removeListener(event: string, listener: Listener) {
      listeners.get(event)?.delete(listener);
    },
  };
  // the host can tell the page of changes made in the wallet itself (another account, another chain)
  scope[`${options.bindingName}Emit`] = (event: string, value: unknown) => emit(event, value);
  const announce = () => {
    const info = Object.freeze({ uuid: options.uuid, name: options.name, icon: options.icon, rdns: options.rdns });
    window.dispatchEvent(new CustomEvent('eip6963:announceProvider', { detail: Object.freeze({ info, provider }) }));
  };
  window.addEventListener('eip6963:requestProvider', announce);
  announce();
}
