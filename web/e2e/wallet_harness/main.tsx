// The page's wallet connection with its network access: connect a wallet of the in-page list,
// switch its network, send a transaction with the unified wallet client and wait for its receipt.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { Hash } from 'viem';
import { setEnvironmentName } from '../../core/editions/edition';
import { useAppState } from '../../core/state/app_state';
import { useWalletConnection, walletRuntime } from '../../wallet/connect/connection';
import { clientSources, useNetwork } from '../../wallet/connect/page_wallet';
import { startPageWallet } from '../../wallet/connect/page_wallet_start';
import { unifiedWalletClient } from '../../wallet/connect/clients';

// the page's core sets the edition at start; the harness is the main network's
setEnvironmentName('mainnet');

const text = (e: unknown) => (e instanceof Error ? ((e as { shortMessage?: string }).shortMessage ?? e.message) : String(e));

function Harness() {
  const wallets = useWalletConnection((s) => s.wallets);
  const address = useAppState((s) => s.l1Address);
  const initialized = useAppState((s) => s.l1Initialized);
  const net = useNetwork();
  const [error, setError] = useState('');
  const [receipt, setReceipt] = useState('');
  useEffect(() => {
    let stop: (() => void) | null = null;
    void startPageWallet().then((s) => (stop = s));
    return () => stop?.();
  }, []);
  const run = (work: () => Promise<unknown>) => {
    setError('');
    void work().catch((e: unknown) => setError(text(e)));
  };
  return (
    <div>
      <p data-testid="address" data-initialized={initialized}>
        {address}
      </p>
      <p data-testid="network">{net.network ?? ''}</p>
      {wallets.map((w) => (
        <button key={w.id} data-testid={`connect-${w.id}`} onClick={() => run(() => walletRuntime()!.connectFallback(w.id))}>
          {w.name}
        </button>
      ))}
      <button data-testid="switch-42161" onClick={() => run(() => net.switch(42161))}>
        switch
      </button>
      <button
        data-testid="send"
        onClick={() =>
          run(async () => {
            const client = await unifiedWalletClient(clientSources(), net.network ?? undefined);
            const hash: Hash = await client.sendTransaction({ account: client.account!, chain: client.chain, to: '0x000000000000000000000000000000000000dEaD', value: 1n });
            const r = await net.waitTx(hash);
            setReceipt(JSON.stringify({ hash: r.transactionHash, status: r.status, block: r.blockNumber.toString() }));
          })
        }
      >
        send
      </button>
      <button data-testid="disconnect" onClick={() => run(net.disconnect)}>
        disconnect
      </button>
      <p data-testid="error">{error}</p>
      <p data-testid="receipt">{receipt}</p>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Harness />);
