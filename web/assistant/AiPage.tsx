// The assistant's page ("/ai"): a hero with starters while the conversation is empty, else the
// exchanges as cards with a follow-up field.
import { useEffect, useState } from 'react';
import { Navigate } from 'react-router';
import { isPendingExchange } from '../core/stream/agent_threads';
import { useViewport } from '../ui/components/hooks';
import { tr } from '../ui/i18n';
import { AgentExchangeCard } from './AgentExchangeCard';
import { AgentInput } from './AgentInput';
import { AgentLogo } from './AgentLogo';
import { useAgentAvailability } from './availability';
import { BeamBorder } from './BeamBorder';
import { useAgentChat } from './use_agent_chat';

const STARTERS: readonly (readonly [string, string, Record<string, string>?])[] = [
  ['starter_why_market_up', 'Why is {{symbol}} up today?', { symbol: 'INTC' }],
  ['starter_what_did_i_miss', 'What did I miss this week?'],
  ['starter_where_is_oi_building', 'Where is open interest building?'],
];

function AiConversation() {
  const { ask, canAsk, clear, exchanges } = useAgentChat();
  const { isMobile } = useViewport();
  const pending = exchanges.some(isPendingExchange);
  if (exchanges.length === 0) {
    return (
      <div data-testid="agent-hero" className="mx-auto flex w-full max-w-2xl flex-col gap-5 px-4 py-16">
        <div className="flex items-center gap-2 text-sm text-dim">
          <AgentLogo className="h-4 w-4" />
          <span>{tr('answers_by_devin_cognition', 'Answers by Devin · Cognition')}</span>
        </div>
        <h1 className="text-3xl font-semibold text-ink">{tr('ask_quarvel_headline', 'Ask Quarvel.')}</h1>
        <p className="text-md text-dim">{tr('ask_quarvel_subtitle', 'Why a market moved, what your week looked like, where risk is building.')}</p>
        <BeamBorder size="md" active strength={0.3}>
          <div className="rounded-2xl">
            <AgentInput variant="hero" autoFocus={!isMobile} disabled={!canAsk} onAsk={ask} />
          </div>
        </BeamBorder>
        <div className="flex flex-wrap gap-2">
          {STARTERS.map(([key, text, values]) => (
            <button
              key={key}
              type="button"
              data-testid={`agent-starter-${key}`}
              disabled={!canAsk}
              className="rounded-pill border border-line px-3 py-1.5 text-sm text-ink hover:bg-fill disabled:opacity-50"
              onClick={() => ask(tr(key, text, values))}
            >
              {tr(key, text, values)}
            </button>
          ))}
        </div>
        <p className="text-xs text-dim">
          {tr('ai_answers_scope_note', 'Answers are scoped to the market you ask about, your own account, and exchange-wide aggregates. Your account data never leaves Quarvel.')}
        </p>
      </div>
    );
  }
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-1 flex-col gap-4 px-4 pt-6">
      <header className="flex items-center gap-2">
        <AgentLogo />
        <span className="flex-1 text-base font-medium text-ink">{tr('quarvel_ai_answers_by_devin', 'Quarvel AI · Answers by Devin')}</span>
        <button type="button" data-testid="agent-new-chat" className="rounded-md border border-line px-3 py-1 text-sm text-ink hover:bg-fill" onClick={clear}>
          {tr('new_chat', 'New chat')}
        </button>
      </header>
      <div className="flex flex-col gap-6">
        {exchanges.map((e, i) => (
          <AgentExchangeCard key={e.id} exchange={e} isLast={i === exchanges.length - 1} />
        ))}
      </div>
      <div className="sticky bottom-0 bg-bg pb-4 pt-2">
        <AgentInput variant="follow-up" autoFocus={!isMobile} disabled={!canAsk} isQuiet={pending} onAsk={ask} />
      </div>
    </div>
  );
}

/**
 * After a page load the wallet kit can report itself ready a moment before it names the reconnected
 * address; the page leaves for the trade page only once "unavailable" has held for this long.
 */
export const LEAVE_AFTER_MS = 1_500;

function useHeld(condition: boolean, ms: number): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    setHeld(false);
    if (!condition) return;
    const t = setTimeout(() => setHeld(true), ms);
    return () => clearTimeout(t);
  }, [condition, ms]);
  return condition && held;
}

export default function AiPage() {
  const availability = useAgentAvailability();
  const leave = useHeld(availability === 'unavailable', LEAVE_AFTER_MS);
  if (leave) return <Navigate to="/trade" replace />;
  if (availability !== 'available') return null;
  return (
    <main data-testid="ai-page" className="flex flex-1 flex-col">
      <AiConversation />
    </main>
  );
}
AiPage.displayName = 'AiPage';
