// The conversation of the selected account over the stream: its thread, its channel status, asking
// and clearing. One subscription per account however many views use it (the dock and the page).
import { useCallback, useEffect, useSyncExternalStore } from 'react';
import type { AgentExchange, AgentThread } from '../core/state/types';
import type { StreamAppState } from '../core/stream/app_store';
import { channelKey } from '../core/stream/channels';
import { isPendingExchange } from '../core/stream/agent_threads';
import { MAX_SUBSCRIBE_SENDS, type ChannelEntry, type WebSocketStore } from '../core/stream/store';

export type AgentChannelStatus = 'unauthorized' | 'error' | 'disconnected' | 'connecting' | 'subscribed';

const NO_EXCHANGES: readonly AgentExchange[] = Object.freeze([]);

export function selectAgentThread(state: Pick<StreamAppState, 'agentThreads' | 'accountIndex'>, accountIndex = state.accountIndex): AgentThread | undefined {
  return state.agentThreads[accountIndex];
}

export function selectAgentExchanges(state: Pick<StreamAppState, 'agentThreads' | 'accountIndex'>, accountIndex?: number): readonly AgentExchange[] {
  return selectAgentThread(state, accountIndex)?.exchanges ?? NO_EXCHANGES;
}

export function selectIsAgentUnauthorized(state: Pick<StreamAppState, 'agentThreads' | 'accountIndex'>, accountIndex?: number): boolean {
  return selectAgentThread(state, accountIndex)?.isUnauthorized ?? false;
}

/** The channel's status, first match wins. */
export function agentChannelStatus(i: { unauthorized: boolean; connected: boolean; available: boolean; entry: ChannelEntry | undefined }): AgentChannelStatus {
  if (i.unauthorized) return 'unauthorized';
  if (i.entry && i.entry.timeout !== null && i.entry.retries >= MAX_SUBSCRIBE_SENDS) return 'error';
  if (!i.connected || !i.available || !i.entry) return 'disconnected';
  if (i.entry.timeout !== null) return 'connecting';
  return 'subscribed';
}

export interface AgentChatDeps {
  app: { getState(): StreamAppState; subscribe(listener: () => void): () => void };
  stream: WebSocketStore;
  getAuthToken: (accountIndex: number) => Promise<string | null | undefined>;
}

export interface AgentChat {
  ask(text: string): void;
  canAsk: boolean;
  clear(): void;
  exchanges: readonly AgentExchange[];
  isEnabled: boolean;
  status: AgentChannelStatus;
}

/** Users of the hook per account (module level: the dock and the page share one subscription). */
const useCounts = new Map<number, number>();

/** Test hook: the use counts start empty. */
export function resetAgentUseCounts(): void {
  useCounts.clear();
}

export function useAgentChatWith(deps: AgentChatDeps, isEnabled: boolean): AgentChat {
  const { app, stream } = deps;
  const accountIndex = useSyncExternalStore(app.subscribe, () => app.getState().accountIndex);
  const exchanges = useSyncExternalStore(app.subscribe, () => selectAgentExchanges(app.getState()));
  const unauthorized = useSyncExternalStore(app.subscribe, () => selectIsAgentUnauthorized(app.getState()));
  const connected = useSyncExternalStore(stream.subscribe, () => stream.getState().ws !== null);
  const entry = useSyncExternalStore(stream.subscribe, () => stream.getState().channels[channelKey(`agent/${accountIndex}`)]);
  const { getAuthToken } = deps;

  useEffect(() => {
    if (!connected || !isEnabled || accountIndex <= 0) return;
    let alive = true;
    useCounts.set(accountIndex, (useCounts.get(accountIndex) ?? 0) + 1);
    void (async () => {
      let token: string | null | undefined;
      try {
        token = await getAuthToken(accountIndex);
      } catch {
        token = null;
      }
      // the first user to get its token subscribes; the others share that subscription
      if (alive && token && !(channelKey(`agent/${accountIndex}`) in stream.getState().channels)) stream.getState().subscribeAgent(accountIndex, token);
    })();
    return () => {
      alive = false;
      const n = (useCounts.get(accountIndex) ?? 1) - 1;
      if (n > 0) {
        useCounts.set(accountIndex, n);
        return;
      }
      useCounts.delete(accountIndex);
      stream.getState().unsubscribeAgent(accountIndex);
    };
  }, [connected, isEnabled, accountIndex, stream, getAuthToken]);

  const status = agentChannelStatus({ unauthorized, connected, available: isEnabled, entry });
  const canAsk = status === 'subscribed' && !exchanges.some(isPendingExchange);

  const ask = useCallback(
    (text: string) => {
      const question = text.trim();
      if (question === '') return;
      void (async () => {
        let token: string | null | undefined;
        try {
          token = await getAuthToken(accountIndex);
        } catch {
          token = null;
        }
        if (token) stream.getState().askAgent(accountIndex, token, question);
      })();
    },
    [accountIndex, getAuthToken, stream],
  );
  const clear = useCallback(() => stream.getState().clearAgentExchanges(accountIndex), [accountIndex, stream]);

  return { ask, canAsk, clear, exchanges, isEnabled, status };
}
