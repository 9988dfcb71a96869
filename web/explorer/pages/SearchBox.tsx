// The explorer's search box: a block, batch, log hash, account index, address or ".eth" name. One
// result opens its page; several are listed; none (or a failed search) says so.
import { useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { mainnet } from 'viem/chains';
import { normalize } from 'viem/ens';
import { captureException } from '../../core/errors/capture_exception';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import { pagePublicClient } from '../../wallet';
import type { ExplorerSearchResult } from '../../services/explorer';
import { resolveSearchText, searchDestination } from './explorer_rules';
import { explorerClients } from './queries';

const ETHEREUM_CHAIN_ID = 1;

/** A ".eth" name's address through the wallet kit's Ethereum mainnet client. */
export async function readEnsAddress(name: string): Promise<string | null> {
  const client = await pagePublicClient(ETHEREUM_CHAIN_ID);
  // the chain entries carry no ENS contracts: the mainnet resolver's address is given
  return (await client.getEnsAddress({ name: normalize(name), universalResolverAddress: mainnet.contracts.ensUniversalResolver.address })) ?? null;
}

const TYPE_TEXT: Record<string, string> = { block: 'Block', batch: 'Batch', account: 'Account', log: 'Log' };

/** One line of the results list: the translated kind, ": " and what was found. */
export function resultText(r: ExplorerSearchResult, searched: string): string {
  const kind = tr(r.type, TYPE_TEXT[r.type] ?? r.type);
  const what = r.type === 'block' ? r.block?.block_number : r.type === 'batch' ? r.batch?.batch_number : r.type === 'log' ? r.log?.hash : searched;
  return `${kind}: ${String(what ?? '')}`;
}

type Shown = { kind: 'closed' } | { kind: 'searching' } | { kind: 'results'; results: ExplorerSearchResult[]; searched: string } | { kind: 'none' };

export function SearchBox() {
  const navigate = useNavigate();
  const [text, setText] = useState('');
  const [shown, setShown] = useState<Shown>({ kind: 'closed' });
  const generation = useRef(0);

  const submit = async () => {
    const typed = text.trim();
    if (typed === '') return;
    const mine = ++generation.current;
    setShown({ kind: 'searching' });
    const searched = await resolveSearchText(typed, readEnsAddress);
    let results: ExplorerSearchResult[];
    try {
      results = await explorerClients().searchApi.searchGet({ q: searched });
    } catch (e) {
      captureException(e, { tags: { feature: 'explorer_search' } });
      results = [];
    }
    if (mine !== generation.current) return;
    const direct = searchDestination(results, searched);
    if (direct) {
      setShown({ kind: 'closed' });
      setText('');
      void navigate(direct);
      return;
    }
    setShown(results.length === 0 ? { kind: 'none' } : { kind: 'results', results, searched });
  };

  const close = () => {
    generation.current++;
    setShown({ kind: 'closed' });
  };

  return (
    <form
      data-testid="explorer-search"
      className="relative w-[360px] max-w-full"
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <label className={`flex h-9 items-center gap-2 rounded-control border bg-surface px-3 ${shown.kind === 'none' ? 'border-down' : 'border-line'}`}>
        <Icon name="search" className="size-4 text-muted" />
        <input
          data-testid="explorer-search-input"
          className="min-w-0 flex-1 bg-transparent text-sm outline-none"
          placeholder={tr('search_batch_market_address', 'Go to: batch, block, log or account')}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            if (e.target.value === '') close();
          }}
          onKeyDown={(e) => {
            if (e.key === 'Backspace' || e.key === 'Escape') close();
          }}
        />
      </label>
      {shown.kind !== 'closed' && shown.kind !== 'searching' && (
        <ul data-testid="explorer-search-results" className="absolute left-0 right-0 top-10 z-20 flex flex-col rounded-card border border-line bg-overlay py-1 shadow-lg">
          {shown.kind === 'none' ? (
            <li className="px-3 py-2 text-sm text-muted">{tr('no_results_found', 'No results found')}</li>
          ) : (
            shown.results.map((r, i) => {
              const to = searchDestination([r], shown.searched);
              return (
                <li key={i}>
                  <button
                    type="button"
                    data-testid="explorer-search-result"
                    disabled={!to}
                    className="w-full truncate px-3 py-2 text-left text-sm hover:bg-fill disabled:opacity-50"
                    onClick={() => {
                      if (!to) return;
                      close();
                      setText('');
                      void navigate(to);
                    }}
                  >
                    {resultText(r, shown.searched)}
                  </button>
                </li>
              );
            })
          )}
        </ul>
      )}
    </form>
  );
}
SearchBox.displayName = 'SearchBox';
