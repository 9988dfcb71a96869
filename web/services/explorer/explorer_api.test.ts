import { describe, expect, it } from 'vitest';
import { InvalidParameterError, RequiredError } from '../../core/rest/runtime';
import { setupJournalServer } from '../../core/rest/testing/journalServer';
import {
  ExplorerBlocksApi,
  ExplorerConfiguration,
  ExplorerTxType,
  PUBDATA_TYPES,
  createExplorerClients,
  readExplorerSearchResult,
} from './index';

const server = setupJournalServer({ json: [] });

const clients = () => createExplorerClients(server.origin + '/');

describe('explorer client', () => {
  it('repeats pub_data_type per value and sends limit and offset as text', async () => {
    await clients().accountsApi.accountsParamLogsGet({
      param: '0xAbC123',
      pub_data_type: ['Trade', 'L2Transfer'],
      limit: 20,
      offset: 40,
    });
    const [entry] = server.journal;
    expect(entry.path).toBe('/api/accounts/0xAbC123/logs');
    expect(entry.query.getAll('pub_data_type')).toEqual(['Trade', 'L2Transfer']);
    expect(entry.url).toBe('/api/accounts/0xAbC123/logs?pub_data_type=Trade&pub_data_type=L2Transfer&limit=20&offset=40');
  });

  it('writes a numeric block id into the path in decimal form', async () => {
    server.reply({ json: { block_number: 123, logs: [], markets: [], batch_details: {} } });
    const block = await clients().blocksApi.blocksBlockIdGet({ blockId: 123 });
    expect(server.journal[0].url).toBe('/api/blocks/123');
    expect(block.block_number).toBe(123);
    expect(block.batch_details).toEqual({});
  });

  it.each([
    ['blocks', ''],
    ['blocks', '.'],
    ['account', '..'],
    ['hash', '.'],
    ['symbol', '..'],
    ['symbol', ''],
  ])('refuses the %s parameter %j, which would leave its path segment, without a request', async (kind, value) => {
    const c = clients();
    const call =
      kind === 'blocks'
        ? c.blocksApi.blocksBlockIdGet({ blockId: value })
        : kind === 'account'
          ? c.accountsApi.accountsParamAssetsGet({ param: value })
          : kind === 'hash'
            ? c.logsApi.logsHashGet({ hash: value })
            : c.marketsApi.marketsSymbolLogsGet({ symbol: value });
    await expect(call).rejects.toBeInstanceOf(InvalidParameterError);
    expect(server.journal).toHaveLength(0);
  });

  it('percent-encodes every other path value into its own segment', async () => {
    const c = clients();
    await c.marketsApi.marketsSymbolLogsGetRaw({ symbol: 'QRV/USDC' });
    await c.marketsApi.marketsSymbolLogsGetRaw({ symbol: '...' });
    await c.blocksApi.blocksBlockIdGetRaw({ blockId: '1/../../admin' });
    await c.accountsApi.accountsParamAssetsGetRaw({ param: '7?x=1#f' });
    await c.logsApi.logsHashGetRaw({ hash: '%2e%2e' });
    expect(server.journal.map((e) => e.url)).toEqual([
      '/api/markets/QRV%2FUSDC/logs',
      '/api/markets/.../logs',
      '/api/blocks/1%2F..%2F..%2Fadmin',
      '/api/accounts/7%3Fx%3D1%23f/assets',
      '/api/logs/%252e%252e',
    ]);
  });

  it('raises RequiredError for a missing path parameter', async () => {
    const error = await clients()
      .batchesApi.batchesBatchIdGet({} as { batchId: number })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RequiredError);
    expect((error as Error).message).toBe(
      'Required parameter "batchId" was null or undefined when calling batchesBatchIdGet().',
    );
  });

  it('defaults its base path to /api', () => {
    expect(new ExplorerConfiguration().basePath).toBe('/api');
    expect(new ExplorerBlocksApi()).toBeInstanceOf(ExplorerBlocksApi);
  });
});

describe('explorer records', () => {
  it('reads lists element by element and maps value by value', async () => {
    server.reply({
      json: [
        { type: 'account', account_assets: { assets: { '1': { asset_id: 1, balance: '2.5', locked_balance: '0', symbol: 'USDC', x: 1 } } } },
        { type: 'log', log: { hash: 'ab', pubdata: { trade_pubdata: { price: 1, size: 2 } }, pubdata_type: 'Trade', time: 't', tx_type: 'L2CreateOrder' } },
      ],
    });
    const [account, log] = await clients().searchApi.searchGet({ q: 'x' });
    expect(account).toEqual({
      type: 'account',
      account_assets: { assets: { '1': { asset_id: 1, balance: '2.5', locked_balance: '0', symbol: 'USDC' } } },
    });
    expect(account).not.toHaveProperty('account_positions');
    expect(Object.keys(log.log!.pubdata)).toEqual(['trade_pubdata']);
    expect(log.log).not.toHaveProperty('status');
  });

  it('reads a search result with only some account members', () => {
    const read = readExplorerSearchResult({ type: 'account', account_logs: [] });
    expect(read).toEqual({ type: 'account', account_logs: [] });
  });

  it('names transaction kinds with the layer prefix followed by a lower-case letter', () => {
    expect(ExplorerTxType.TxType_L2createOrder).toBe('L2CreateOrder');
    expect(ExplorerTxType.TxType_L1deposit).toBe('L1Deposit');
    expect(ExplorerTxType.TxType_InternalTransfer).toBe('InternalTransfer');
    expect(Object.keys(ExplorerTxType)).toHaveLength(48);
    expect(PUBDATA_TYPES).toHaveLength(41);
  });
});
