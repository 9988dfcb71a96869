// One question and its answer on the assistant's page.
import { useEffect, useRef, useState } from 'react';
import type { AgentExchange } from '../core/state/types';
import { isPendingExchange } from '../core/stream/agent_threads';
import { useCopiedFlag } from '../ui/components/hooks';
import { tr } from '../ui/i18n';
import { revealTokens, responseTimeParts } from './answer_format';
import { AgentAnswerMarkdown } from './AgentAnswerMarkdown';
import { AgentLogo } from './AgentLogo';
import { AgentWorkingIndicator } from './AgentWorkingIndicator';
import { BeamBorder } from './BeamBorder';

const reducedMotion = () => typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

/** The answer, revealed one token every 13 ms when `reveal` (else whole). */
function useRevealed(answer: string, reveal: boolean): string {
  const [shown, setShown] = useState(reveal ? '' : answer);
  useEffect(() => {
    if (!reveal) {
      setShown(answer);
      return;
    }
    const tokens = revealTokens(answer);
    let n = 0;
    setShown('');
    const t = setInterval(() => {
      n++;
      setShown(tokens.slice(0, n).join(''));
      if (n >= tokens.length) clearInterval(t);
    }, 13);
    return () => clearInterval(t);
  }, [answer, reveal]);
  return shown;
}

export function formatResponseTime(ms: number): string {
  const { minutes, seconds } = responseTimeParts(ms);
  const s = tr('count_seconds_short', '{{count}}s', { count: seconds });
  return minutes === null ? s : `${tr('count_minutes_short', '{{count}}m', { count: minutes })} ${s}`;
}

export function AgentExchangeCard({ exchange, isLast }: { exchange: AgentExchange; isLast: boolean }) {
  const pending = isPendingExchange(exchange);
  const sawPending = useRef(pending);
  if (pending) sawPending.current = true;
  const reveal = sawPending.current && !pending && exchange.answer !== null && !reducedMotion();
  const shown = useRevealed(exchange.answer ?? '', reveal);
  const ref = useRef<HTMLDivElement>(null);
  const { copied, markCopied } = useCopiedFlag(1_200);
  useEffect(() => {
    if (isLast) ref.current?.scrollIntoView?.({ block: 'end', behavior: reducedMotion() ? 'auto' : 'smooth' });
  }, [isLast, exchange.status]);
  return (
    <div ref={ref} data-testid="agent-exchange" data-status={exchange.status} className="flex flex-col gap-3">
      <div className="agent-rise self-end rounded-2xl bg-fill px-3 py-2 text-base text-ink" data-testid="agent-question">
        {exchange.question}
      </div>
      <BeamBorder active={pending} strength={0.9}>
        <div className="rounded-2xl border border-line bg-surface p-4">
          {pending ? (
            <AgentWorkingIndicator askedAt={exchange.askedAt} isSending={exchange.status === 'sending'} size="page" />
          ) : exchange.status === 'failed' || exchange.answer === null ? (
            <p data-testid="agent-error" className="text-down">
              {exchange.error ?? tr('error_no_answer', 'The agent could not answer this question.')}
            </p>
          ) : (
            <AgentAnswerMarkdown answer={shown} />
          )}
          <div className="mt-3 flex items-center gap-3 text-xs text-dim">
            <AgentLogo className="h-4 w-4" />
            <span>{tr('answered_by_devin_cognition', 'Answered by Devin · Cognition')}</span>
            {exchange.responseMs !== null && <span data-testid="agent-response-time">{formatResponseTime(exchange.responseMs)}</span>}
            {exchange.status === 'answered' && exchange.answer !== null && (
              <button
                type="button"
                className="ml-auto rounded px-1.5 py-0.5 hover:bg-fill"
                aria-label={tr('copy_answer', 'Copy answer')}
                title={tr('copy_answer', 'Copy answer')}
                onClick={() => {
                  void navigator.clipboard?.writeText(exchange.answer ?? '').then(() => markCopied(true), () => {});
                }}
              >
                {copied ? '✓' : tr('copy_answer', 'Copy answer')}
              </button>
            )}
          </div>
        </div>
      </BeamBorder>
    </div>
  );
}
AgentExchangeCard.displayName = 'AgentExchangeCard';
