// The floating dock of the assistant: the current account's conversation, suggestions while it is
// empty, and a one-line question field. Escape anywhere closes it.
import { useEffect, useRef } from 'react';
import { Link } from 'react-router';
import { isPendingExchange } from '../core/stream/agent_threads';
import { tr } from '../ui/i18n';
import { AgentAnswerMarkdown } from './AgentAnswerMarkdown';
import { AgentInput } from './AgentInput';
import { AgentLogo } from './AgentLogo';
import { AgentWorkingIndicator } from './AgentWorkingIndicator';
import { BeamBorder } from './BeamBorder';
import { useAgentChat } from './use_agent_chat';

const SUGGESTIONS: readonly (readonly [string, string])[] = [
  ['dock_suggestion_what_did_i_miss', 'What did I miss this week?'],
  ['dock_suggestion_where_did_my_fees_go', 'Where did my fees go?'],
  ['dock_suggestion_where_is_my_risk_building', 'Where is my risk building?'],
];

export default function AiChatDock({ onClose }: { onClose: () => void }) {
  const { ask, canAsk, exchanges } = useAgentChat();
  const pending = exchanges.some(isPendingExchange);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  useEffect(() => {
    const el = list.current;
    if (el) el.scrollTo?.({ top: el.scrollHeight, behavior: 'smooth' });
  }, [exchanges]);
  return (
    <div
      data-testid="agent-dock"
      role="dialog"
      aria-label={tr('quarvel_ai', 'Quarvel AI')}
      className="fixed bottom-[max(16px,env(safe-area-inset-bottom))] left-2 right-2 z-40 md:left-auto md:right-4 md:w-[380px]"
    >
      <BeamBorder size="md" active strength={pending ? 0.9 : 0.3}>
        <div className="flex max-h-[min(600px,calc(100dvh-96px))] flex-col overflow-hidden rounded-2xl border border-line bg-bg shadow-xl">
          <header className="flex items-center gap-2 border-b border-line px-3 py-2">
            <AgentLogo />
            <span className="flex-1 text-base font-medium text-ink">{tr('quarvel_ai', 'Quarvel AI')}</span>
            <button type="button" data-testid="agent-dock-close" aria-label={tr('close_quarvel_ai', 'Close Quarvel AI')} className="rounded px-1.5 text-dim hover:bg-fill" onClick={onClose}>
              ✕
            </button>
          </header>
          <div ref={list} className="min-h-[160px] flex-1 overflow-y-auto px-3 py-3">
            {exchanges.length === 0 ? (
              <div className="flex flex-col gap-2">
                <p className="text-sm text-dim">{tr('ai_dock_intro', 'Ask about this account — its week, its fees, its risk.')}</p>
                {SUGGESTIONS.map(([key, text]) => (
                  <button
                    key={key}
                    type="button"
                    data-testid={`agent-suggestion-${key}`}
                    disabled={!canAsk}
                    className="rounded-lg border border-line px-3 py-2 text-left text-sm text-ink hover:bg-fill disabled:opacity-50"
                    onClick={() => ask(tr(key, text))}
                  >
                    {tr(key, text)}
                  </button>
                ))}
              </div>
            ) : (
              <div className="flex flex-col gap-3">
                {exchanges.map((e) => (
                  <div key={e.id} data-testid="agent-exchange" data-status={e.status} className="flex flex-col gap-2">
                    <div className="self-end rounded-2xl bg-fill px-3 py-1.5 text-sm text-ink">{e.question}</div>
                    {isPendingExchange(e) ? (
                      <AgentWorkingIndicator askedAt={e.askedAt} isSending={e.status === 'sending'} size="dock" />
                    ) : e.answer === null ? (
                      <p data-testid="agent-error" className="text-sm text-down">
                        {e.error ?? tr('error_answer_missing', 'The answer did not arrive.')}
                      </p>
                    ) : (
                      <AgentAnswerMarkdown answer={e.answer} />
                    )}
                  </div>
                ))}
              </div>
            )}
          </div>
          <footer className="flex flex-col gap-1.5 border-t border-line px-3 py-2">
            <AgentInput variant="dock" autoFocus disabled={!canAsk} onAsk={ask} />
            <Link to="/ai" data-testid="agent-open-page" className="self-end text-xs text-accent hover:underline" onClick={onClose}>
              {tr('open_in_quarvel_ai', 'Open in Quarvel AI')}
            </Link>
          </footer>
        </div>
      </BeamBorder>
    </div>
  );
}
AiChatDock.displayName = 'AiChatDock';
