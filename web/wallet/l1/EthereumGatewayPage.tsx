// The L1 contract page: every function the page offers of the exchange's L1 contracts as a card
// with its inputs, in a Read and a Write tab with a search; a card checks its inputs, moves the
// wallet to the write's chain and shows the result or the error under it. It runs on the built-in
// layer-1 record when the exchange cannot be reached.
import { useMemo, useRef, useState } from 'react';
import { toast } from 'sonner';
import type { Hex } from 'viem';
import { useAppState } from '../../core/state/app_state';
import { isWendmarkEdition } from '../../core/editions/edition';
import { Analytics, Events } from '../../services/analytics';
import { buildSettings } from '../../services/build_settings';
import { PageContainer } from '../../services/frame/PageContainer';
import { Button } from '../../ui/components/Button';
import { Input, InlineBanner } from '../../ui/components/controls';
import { PillTabs } from '../../ui/components/PillTabs';
import { SearchField } from '../../ui/fields/fields';
import { Select } from '../../ui/menus/menus';
import { tr } from '../../ui/i18n';
import { useConnectWallet } from '../connect/connection';
import { useNetwork } from '../connect/page_wallet';
import { isUserCancellation } from '../keys';
import { sessionSlot } from '../wallet_services';
import {
  acceptsInput,
  callErrorText,
  checkCall,
  CUSTOM_TOKEN,
  defaultValues,
  errorName,
  formatResult,
  gatewayFunctions,
  visibleArgs,
  visibleFunctions,
  type AssetDecimals,
  type CheckContext,
  type GatewayArg,
  type GatewayFunction,
  type GatewayTab,
  type MarketDecimals,
} from './gateway_model';
import { runGatewayCall, type GatewayRunDeps } from './gateway_run';
import { gatewayChangePubKey, gatewayOperations, gatewayWaitTx } from './gateway_services';
import { rescueTokenLists } from './rescue_tokens';

const isWallet = (a: string) => /^0x[0-9a-fA-F]{40}$/.test(a);

export default function EthereumGatewayPage() {
  const wendmark = isWendmarkEdition();
  const all = useMemo(() => gatewayFunctions(wendmark), [wendmark]);
  const [tab, setTab] = useState<GatewayTab>('read');
  const [search, setSearch] = useState('');
  const shown = visibleFunctions(all, tab, search);
  return (
    <PageContainer title={tr('ethereum_gateway', 'Ethereum Gateway')}>
      <div className="mx-auto flex w-full max-w-[880px] flex-col gap-3 p-4" data-testid="gateway-page">
        <div className="flex flex-wrap items-center gap-3">
          <PillTabs<GatewayTab>
            items={[
              { id: 'read', label: tr('read_ethereum', 'Read'), dataTestId: 'gateway-tab-read' },
              { id: 'write', label: tr('write_ethereum', 'Write'), dataTestId: 'gateway-tab-write' },
            ]}
            value={tab}
            onChange={setTab}
          />
          <SearchField className="min-w-[200px] flex-1" value={search} onChange={setSearch} placeholder={tr('search_functions', 'Search functions')} />
          <span className="text-sm text-muted" data-testid="gateway-count">
            {tr('functions_count', '{{count}} functions', { count: shown.length })}
          </span>
        </div>
        <div className="flex flex-col gap-2">
          {shown.map((fn) => (
            <FunctionCard key={fn.name} fn={fn} />
          ))}
        </div>
      </div>
    </PageContainer>
  );
}
EthereumGatewayPage.displayName = 'EthereumGatewayPage';

interface CardState {
  running: boolean;
  result: string | null;
  /** a call has finished (a result, possibly empty) */
  done: boolean;
  error: string | null;
}

const IDLE: CardState = { running: false, result: null, done: false, error: null };

function FunctionCard({ fn }: { fn: GatewayFunction }) {
  const [open, setOpen] = useState(false);
  const [edited, setEdited] = useState<Record<string, string>>({});
  const [state, setState] = useState<CardState>(IDLE);
  const wallet = useAppState((s) => s.l1Address);
  const accountIndex = useAppState((s) => (s.accountExistence === 'Exists' ? s.accountIndex : null));
  const perps = useAppState((s) => s.perpsOrderBookMetas);
  const spot = useAppState((s) => s.spotOrderBookMetas);
  const assetMetas = useAppState((s) => s.assetMetas);
  const connectWallet = useConnectWallet();
  const network = useNetwork();
  const chainRef = useRef(network.network);
  chainRef.current = network.network;
  const write = fn.tab === 'write';
  const connected = isWallet(wallet);

  const defaults = defaultValues(fn.name, { wallet: connected ? wallet : '', accountIndex, sessionSlot: sessionSlot() });
  const values: Record<string, string> = { ...defaults, ...edited };
  if (fn.name === 'rescueTokens') {
    values.Chain ??= '1';
    values.Token ??= rescueTokenLists(buildSettings.testbedL1Base !== '')[Number(values.Chain)]?.[0]?.symbol ?? CUSTOM_TOKEN;
  }
  const args = visibleArgs(fn, values);

  const setValue = (name: string, value: string) => setEdited((prev) => ({ ...prev, [name]: value }));

  const toggle = () => {
    setOpen((o) => !o);
    // a new private key stays only while its card is open
    if (open && fn.name === 'changePubKey') setState(IDLE);
  };

  async function run() {
    const markets: Record<number, MarketDecimals> = {};
    for (const m of [...Object.values(perps), ...Object.values(spot)]) if (m) markets[m.market_id] = m;
    const assets: Record<number, AssetDecimals> = {};
    for (const [id, a] of Object.entries(assetMetas)) if (a) assets[Number(id)] = a;
    const context: CheckContext = { wallet, assets, accountIndex, wendmark: isWendmarkEdition(), markets, rescueTokens: rescueTokenLists(buildSettings.testbedL1Base !== '') };
    const checked = checkCall(fn.name, values, context);
    if (!checked.ok) {
      setState({ ...IDLE, error: checked.error });
      return;
    }
    setState({ ...IDLE, running: true });
    const deps: GatewayRunDeps = {
      ops: gatewayOperations,
      walletChain: () => chainRef.current,
      switchChain: (id) => network.switch(id),
      sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      waitTx: (hash: Hex, chainId: number) => gatewayWaitTx(hash, chainId),
      rescueContracts: buildSettings.rescueContracts,
      changePubKey: gatewayChangePubKey,
    };
    try {
      const result = await runGatewayCall(checked.call, deps);
      Analytics.track(Events.GATEWAY_FUNCTION_EXECUTED, { function_name: fn.name, success: true });
      setState({ ...IDLE, done: true, result: formatResult(result) });
    } catch (error) {
      if (isUserCancellation(error)) {
        setState(IDLE);
        return;
      }
      // the function and the error's name only: inputs and results stay in the page
      Analytics.track(Events.GATEWAY_FUNCTION_EXECUTED, { function_name: fn.name, success: false, error_name: errorName(error) });
      setState({ ...IDLE, error: callErrorText(fn.name, error) });
    }
  }

  const copy = () => {
    if (state.result === null) {
      toast.error(tr('no_result_available', 'No result available'));
      return;
    }
    Analytics.track(Events.GATEWAY_COPY_BUTTON_CLICKED, { function_name: fn.name });
    void navigator.clipboard?.writeText(state.result).then(
      () => toast.success(tr('result_copied', 'Result copied')),
      () => {},
    );
  };

  return (
    <section className="rounded-card border border-line bg-surface" data-testid={`gateway-card-${fn.name}`} data-open={open ? 'true' : 'false'}>
      <button type="button" className="flex w-full items-center gap-3 px-3 py-2 text-left" onClick={toggle} data-testid={`gateway-card-toggle-${fn.name}`} aria-expanded={open}>
        <span className="font-mono text-base text-ink">{fn.name}</span>
        <span className="text-xs text-muted">{tr('arguments_count', '{{count}} arguments', { count: fn.args.length })}</span>
        <span className="ml-auto hidden truncate text-xs text-muted md:block">{fn.description}</span>
      </button>
      {open && (
        <div className="flex flex-col gap-2 border-t border-line px-3 py-3">
          <p className="text-xs text-muted md:hidden">{fn.description}</p>
          {write && !connected ? (
            <div className="flex flex-col items-start gap-2" data-testid="gateway-connect">
              <InlineBanner variant="neutral">{tr('wallet_connection_required_for_write', 'Wallet connection required for write operations')}</InlineBanner>
              <Button dataTestId="gateway-connect-wallet" text={tr('connect_wallet_button', 'Connect Wallet')} onClick={connectWallet} />
            </div>
          ) : (
            <>
              {args.map((a) => (
                <ArgInput key={a.name} fn={fn.name} arg={a} values={values} onChange={setValue} />
              ))}
              <div>
                <Button
                  dataTestId={`gateway-run-${fn.name}`}
                  text={write ? tr('write_ethereum', 'Write') : tr('query', 'Query')}
                  isLoading={state.running}
                  disabled={state.running}
                  onClick={() => void run()}
                />
              </div>
            </>
          )}
          {state.error !== null && (
            <InlineBanner variant="danger">
              <span data-testid="gateway-error" className="break-all">
                {state.error}
              </span>
            </InlineBanner>
          )}
          {state.done && (
            <div className="flex items-start gap-2 rounded-control bg-fill p-2" data-testid="gateway-result-box">
              <pre className="min-w-0 flex-1 whitespace-pre-wrap break-all font-mono text-sm" data-testid="gateway-result">
                {state.result ?? tr('no_result_available', 'No result available')}
              </pre>
              <Button size="sm" variant="neutral" dataTestId="gateway-copy" text={tr('copy', 'Copy')} onClick={copy} />
            </div>
          )}
        </div>
      )}
    </section>
  );
}

function ArgInput({ fn, arg, values, onChange }: { fn: string; arg: GatewayArg; values: Record<string, string>; onChange: (name: string, value: string) => void }) {
  const label = (
    <span>
      {arg.label}
      {arg.required && <span className="text-red"> *</span>}
    </span>
  );
  const testId = `gateway-arg-${fn}-${arg.name}`;
  if (arg.kind === 'select' && arg.options) {
    return (
      <label className="flex flex-col gap-1 text-sm">
        {label}
        <Select
          dataTestId={testId}
          options={arg.options.map((o) => ({ key: o.value, text: o.label }))}
          selectedOption={values[arg.name] ?? null}
          placeholder={arg.placeholder}
          onChange={(key) => {
            onChange(arg.name, key);
            // another chain has its own tokens
            if (arg.name === 'Chain') onChange('Token', rescueTokenLists(buildSettings.testbedL1Base !== '')[Number(key)]?.[0]?.symbol ?? CUSTOM_TOKEN);
          }}
        />
      </label>
    );
  }
  if (arg.kind === 'token') {
    const tokens = rescueTokenLists(buildSettings.testbedL1Base !== '')[Number(values.Chain)] ?? [];
    return (
      <div className="flex flex-col gap-1 text-sm">
        {label}
        <Select
          dataTestId={testId}
          options={[...tokens.map((t) => ({ key: t.symbol, text: t.symbol })), { key: CUSTOM_TOKEN, text: tr('custom_token', 'Custom token') }]}
          selectedOption={values.Token ?? null}
          placeholder={arg.placeholder}
          onChange={(key) => onChange('Token', key)}
        />
        {values.Token === CUSTOM_TOKEN && (
          <Input
            data-testid={`gateway-arg-${fn}-CustomToken`}
            placeholder="0x..."
            aria-label={tr('custom_token_address', 'Custom token address')}
            value={values.CustomToken ?? ''}
            onChange={(e) => onChange('CustomToken', e.target.value.trim())}
          />
        )}
      </div>
    );
  }
  return (
    <label className="flex flex-col gap-1 text-sm">
      {label}
      <Input
        data-testid={testId}
        placeholder={arg.placeholder}
        inputMode={arg.kind === 'address' ? 'text' : arg.kind === 'integer' ? 'numeric' : 'decimal'}
        value={values[arg.name] ?? ''}
        onChange={(e) => {
          const next = arg.kind === 'address' ? e.target.value.trim() : e.target.value;
          if (acceptsInput(arg.kind, next)) onChange(arg.name, next);
        }}
      />
    </label>
  );
}
