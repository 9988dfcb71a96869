import { describe, expect, it } from 'vitest';
import { companyFacts, nextEarningsText } from './company_facts';
import { marketCapOf, QRV_CIRCULATING, QRV_FULLY_DILUTED, readServiceMarketCaps, stockMarketCap, type MarketCapInputs } from './market_caps';

const row = (marketId: number, baseSymbol: string, price: number | null = 10) => ({ marketId, baseSymbol, backendSymbol: baseSymbol, lastPrice: price, indexPrice: price });

describe('market caps', () => {
  const inputs: MarketCapInputs = {
    stocks: new Map([[2050, { value: 3e12, currency: 'USD' }]]),
    service: new Map([
      ['ETH', 4e11],
      ['AAPL', 1],
    ]),
  };

  it.each([
    ['the exchange token from its supply', row(2049, 'QRV', 1.25), { value: 1.25 * QRV_CIRCULATING, currency: 'USD', fullyDiluted: 1.25 * QRV_FULLY_DILUTED, source: 'supply' }],
    ['no exchange-token figure without a price', row(2049, 'QRV', null), null],
    ['a stock from its financials, ahead of the outside service', row(2050, 'AAPL'), { value: 3e12, currency: 'USD', source: 'stock_financials' }],
    ['another token from the outside service', row(2048, 'ETH'), { value: 4e11, currency: 'USD', source: 'market_data' }],
    ['nothing known: no figure ("-")', row(2051, 'DOGE'), null],
  ])('%s', (_name, r, expected) => {
    expect(marketCapOf(r, inputs)).toEqual(expected);
  });

  it.each([
    [{ market_cap: '1500000000', currency: 'EUR' }, { value: 1.5e9, currency: 'EUR' }],
    [{ market_cap: 2e9, currency: 'dollars' }, { value: 2e9, currency: 'USD' }],
    [{ market_cap: '0' }, null],
    [{ market_cap: 'n/a' }, null],
    [null, null],
  ])('reads the stock profile %j as %j', (profile, expected) => {
    expect(stockMarketCap(profile)).toEqual(expected);
  });
});

describe('outside market-data services', () => {
  const answer = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

  it('asks the first service for all ids at once and the second only for what the first lacks; unsafe ids are never sent', async () => {
    const asked: string[] = [];
    const fetchImpl = async (url: string) => {
      asked.push(url);
      if (url.startsWith('https://one.example/simple/price')) return answer({ ethereum: { usd_market_cap: 4e11 }, dogecoin: { usd_market_cap: null } });
      if (url === 'https://two.example/tickers/doge-dogecoin') return answer({ quotes: { USD: { market_cap: 2.5e10 } } });
      return answer({}, 404);
    };
    const caps = await readServiceMarketCaps(
      [
        { symbol: 'ETH', primary: 'ethereum', fallback: 'eth-ethereum' },
        { symbol: 'DOGE', primary: 'dogecoin', fallback: 'doge-dogecoin' },
        { symbol: 'BAD', primary: '../admin', fallback: 'x/../../y' },
      ],
      { primary: 'https://one.example/', fallback: 'https://two.example' },
      fetchImpl,
    );
    expect([...caps]).toEqual([
      ['ETH', 4e11],
      ['DOGE', 2.5e10],
    ]);
    expect(asked).toEqual(['https://one.example/simple/price?ids=ethereum,dogecoin&vs_currencies=usd&include_market_cap=true', 'https://two.example/tickers/doge-dogecoin']);
  });

  it('falls back for every id when the first service fails, and gives nothing with both off', async () => {
    const fetchImpl = async (url: string) => (url.includes('/simple/price') ? answer({ error: 'down' }, 500) : answer({ quotes: { USD: { market_cap: 7 } } }));
    const ids = [{ symbol: 'ETH', primary: 'ethereum', fallback: 'eth-ethereum' }];
    expect([...(await readServiceMarketCaps(ids, { primary: 'https://one.example', fallback: 'https://two.example' }, fetchImpl))]).toEqual([['ETH', 7]]);
    let called = false;
    const none = await readServiceMarketCaps(ids, { primary: '', fallback: '' }, async () => {
      called = true;
      return answer({});
    });
    expect([none.size, called]).toEqual([0, false]);
  });
});

describe('company facts', () => {
  it('lists the profile and the next earnings, "-" where the financials give nothing', () => {
    const facts = companyFacts({ profile: { exchange: 'NASDAQ', sector: 'Technology', industry: '', country: 'US', market_cap: '3000000000000', currency: 'USD' }, earnings: { next: { date: '2026-12-18', timing: 'amc' } } });
    expect(Object.fromEntries(facts)).toEqual({
      Exchange: 'NASDAQ',
      Sector: 'Technology',
      Industry: '-',
      Country: 'US',
      'Market Cap': '$3.00T',
      'Next Earnings': 'Dec 18, 2026 · After Market Close',
    });
    expect(companyFacts(undefined).every(([, value]) => value === '-')).toBe(true);
    expect([nextEarningsText({ date: '2026-01-05', timing: 'bmo' }), nextEarningsText({ date: '2026-01-05' }), nextEarningsText({ date: 'soon' })]).toEqual([
      'Jan 5, 2026 · Before Market Open',
      'Jan 5, 2026',
      '-',
    ]);
  });
});
