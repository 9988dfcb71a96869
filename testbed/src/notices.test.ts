import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test_support.ts';

describe('notices support', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  afterAll(async () => {
    await tb.close();
  });

  it('withdrawal history lists the records added for the account, newest first; reset empties it', async () => {
    await control(tb, 'POST', '/withdrawals', { account_index: 5, amount: '12.5', status: 'refunded', timestamp: 1_700_000_000_000 });
    await control(tb, 'POST', '/withdrawals', { account_index: 5, amount: '3' });
    await control(tb, 'POST', '/withdrawals', { account_index: 6, amount: '1' });
    const a = await getJson(tb, '/api/v1/withdraw/history?account_index=5');
    expect(a.body.code).toBe(200);
    expect(a.body.withdraws.map((w: { amount: string; status: string }) => [w.amount, w.status])).toEqual([
      ['3', 'completed'],
      ['12.5', 'refunded'],
    ]);
    expect((await getJson(tb, '/api/v1/withdraw/history')).body.code).toBe(20001);
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/api/v1/withdraw/history?account_index=5')).body.withdraws).toEqual([]);
  });

  it('the announcement feed answers what control posted, refuses malformed entries and empties on reset', async () => {
    expect((await getJson(tb, '/api/v1/announcement')).body).toEqual({ code: 200, announcements: [] });
    const posted = await control(tb, 'POST', '/announcements', {
      announcements: [
        { title: 'New listing', content: 'a\nb', created_at: 1_800_000_000 },
        { title: 'Old', created_at: 1_700_000_000, expired_at: 1_700_100_000 },
      ],
    });
    expect(posted.body).toEqual({ ok: true, count: 2 });
    expect((await getJson(tb, '/api/v1/announcement')).body.announcements).toEqual([
      { title: 'New listing', content: 'a\nb', created_at: 1_800_000_000, expired_at: 0 },
      { title: 'Old', content: '', created_at: 1_700_000_000, expired_at: 1_700_100_000 },
    ]);
    for (const bad of [{}, { announcements: [{ content: 'x', created_at: 1 }] }, { announcements: [{ title: 't' }] }, { announcements: ['x'] }]) {
      expect((await control(tb, 'POST', '/announcements', bad)).status).toBe(400);
    }
    expect((await control(tb, 'POST', '/notifications', { account_index: 5 })).status).toBe(400);
    expect((await control(tb, 'POST', '/notifications', { account_index: 5, id: 'n1', title: 't', message: 'm' })).body).toEqual({ sent: 0 });
    await control(tb, 'POST', '/reset');
    expect((await getJson(tb, '/api/v1/announcement')).body.announcements).toEqual([]);
  });

  it('notification acknowledgements answer ok and land in the journal with their fields', async () => {
    const res = await getJson(tb, '/api/v1/notification/ack', { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'account_index=5&ack_all=true' });
    expect(res.body).toEqual({ code: 200, message: 'ok' });
    const journal = await control(tb, 'GET', '/journal?path=/api/v1/notification/ack');
    expect(JSON.stringify(journal.body)).toContain('ack_all');
  });
});
