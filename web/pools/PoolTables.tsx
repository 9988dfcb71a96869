// The pool account's positions and balances, read-only, from the channels the pool page subscribes.
// Its open orders reach the page only on the orders channel of the signed-in account, so that tab
// shows while the pool itself is the account in use.
import { useState } from 'react';
import { useAppState } from '../core/state';
import { PillTabs } from '../ui/components/PillTabs';
import { tr } from '../ui/i18n';
import { OpenOrdersTable } from '../trade';
import { BalancesTable, PositionsTable } from '../trade';

type Tab = 'positions' | 'balances' | 'open_orders';

export function PoolTables({ poolIndex }: { poolIndex: number }) {
  const [tab, setTab] = useState<Tab>('positions');
  const ordersKnown = useAppState((s) => s.accountExistence === 'Exists' && s.accountIndex === poolIndex);
  const shown: Tab = tab === 'open_orders' && !ordersKnown ? 'positions' : tab;
  return (
    <section data-testid="pool-tables" className="flex min-h-[320px] flex-col gap-2 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <PillTabs<Tab>
        items={[
          { id: 'positions', label: tr('positions', 'Positions'), dataTestId: 'pool-tab-positions' },
          { id: 'balances', label: tr('balances', 'Balances'), dataTestId: 'pool-tab-balances' },
          ...(ordersKnown ? [{ id: 'open_orders' as const, label: tr('open_orders', 'Open Orders'), dataTestId: 'pool-tab-open-orders' }] : []),
        ]}
        value={shown}
        onChange={setTab}
      />
      <div className="flex min-h-[260px] flex-1 flex-col">
        {shown === 'positions' && <PositionsTable accountIndex={poolIndex} allowActions={false} isPool />}
        {shown === 'balances' && <BalancesTable accountIndex={poolIndex} allowActions={false} isPool />}
        {shown === 'open_orders' && <OpenOrdersTable accountIndex={poolIndex} allowActions={false} />}
      </div>
    </section>
  );
}
PoolTables.displayName = 'PoolTables';
