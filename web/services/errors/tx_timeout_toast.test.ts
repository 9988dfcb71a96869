// A transaction whose confirmation runs out, as the user is told about it.
import { afterEach, expect, it, vi } from 'vitest';
import { configureErrorServices, resetErrorServices } from '../../core/errors/error_services';
import { TxTimeoutError } from '../../core/errors/errors';
import { resetCommonPackageForTests } from '../../core/init/init_common_package';
import { sendAndConfirmTx } from '../../core/signing/pipeline';
import { FakeExchange } from '../../core/signing/pipeline/testing/fake_exchange';
import { showToastFromError } from './error_toasts';

afterEach(() => {
  vi.useRealTimers();
  resetErrorServices();
  resetCommonPackageForTests();
});

it('ends a hanging query service at 34 s and shows "may still go through" as a warning', async () => {
  vi.useFakeTimers({ now: 0 });
  new FakeExchange().on('/api/v1/sendTx', { json: { code: 200 } }).on('/api/v1/tx', 'hang').install();
  const shown: { kind: string; message: unknown; id?: string }[] = [];
  configureErrorServices({
    t: (key) => (key === 'order_may_still_go_through' ? 'Your transaction may still go through.' : key),
    toast: {
      error: (message, o) => shown.push({ kind: 'error', message, id: o?.id }),
      warning: (message, o) => shown.push({ kind: 'warning', message, id: o?.id }),
    },
  });
  const failure = sendAndConfirmTx(14, { txHash: 'ab'.repeat(40), txInfo: '{}' }).catch((e: unknown) => e);
  await vi.advanceTimersByTimeAsync(34_000);
  const error = await failure;
  expect(error).toBeInstanceOf(TxTimeoutError);
  await showToastFromError(error, 'order_failed');
  expect(shown).toEqual([{ kind: 'warning', message: 'Your transaction may still go through.', id: 'error:order_may_still_go_through' }]);
});
