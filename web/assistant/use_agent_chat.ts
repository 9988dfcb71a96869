// The page's binding of the conversation hook: the page's stores, tokens and the availability.
import { useAppState } from '../core/state/app_state';
import { useWebSocketState } from '../core/stream/page_store';
import { pageApi } from '../services/rest/page_registry';
import { useAgentChatWith, type AgentChat, type AgentChatDeps } from './agent_chat';
import { isAgentAvailable, useAgentAvailability } from './availability';

const pageDeps: AgentChatDeps = {
  app: useAppState,
  stream: useWebSocketState,
  getAuthToken: async (accountIndex) => (await pageApi.tokens.getAuthToken(accountIndex))?.token,
};

export function useAgentChat(): AgentChat {
  return useAgentChatWith(pageDeps, isAgentAvailable(useAgentAvailability()));
}
