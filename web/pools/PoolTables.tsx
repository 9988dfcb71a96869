// The pool account's positions and balances, read-only, from the channels the pool page subscribes.
import { useState } from 'react';
import { PillTabs } from '../ui/components/PillTabs';
import { tr } from '../ui/i18n';
import { BalancesTable, PositionsTable } from '../trade/tables/PositionsTable';

type Tab = 'positions' | 'balances';

export function PoolTables({ poolIndex }: { poolIndex: number }) {
  const [tab, setTab] = useState<Tab>('positions');
  return (
    <section data-testid="pool-tables" className="flex min-h-[320px] flex-col gap-2 rounded-panel border-[0.5px] border-line bg-overlay p-3">
      <PillTabs<Tab>
        items={[
          { id: 'positions', label: tr('positions', 'Positions'), dataTestId: 'pool-tab-positions' },
          { id: 'balances', label: tr('balances', 'Balances'), dataTestId: 'pool-tab-balances' },
        ]}
        value={tab}
        onChange={setTab}
      />
      <div className="flex min-h-[260px] flex-1 flex-col">
        {tab === 'positions' ? <PositionsTable accountIndex={poolIndex} allowActions={false} isPool /> : <BalancesTable accountIndex={poolIndex} allowActions={false} isPool />}
      </div>
    </section>
  );
}
