// The floor the trade page is measured against: no framework and nothing the book does not need.
// It makes the same exchange reads the trade page makes before its first book row (given by the
// runner as `reads`, REST paths with their queries), opens the stream, subscribes the market's
// book and draws the first rows of each side as plain DOM.
const params = new URLSearchParams(location.search);
const rest = params.get('rest') ?? '';
const market = params.get('market') ?? '0';
const reads = (params.get('reads') ?? '').split(',').filter(Boolean);

interface Level {
  price: string;
  size: string;
}
const book = document.getElementById('book') as HTMLElement;

for (const path of reads) void fetch(rest + path).then((r) => r.text());

const ws = new WebSocket(`${rest.replace(/^http/, 'ws')}/stream?encoding=json&readonly=true`);
ws.onopen = () => ws.send(JSON.stringify({ type: 'subscribe', channel: `order_book@tier2/${market}` }));
ws.onmessage = (e) => {
  const m = JSON.parse(e.data as string) as { type?: string; order_book?: { asks: Level[]; bids: Level[] } };
  if (!m.type?.startsWith('subscribed/order_book') || !m.order_book) return;
  const line = (l: Level, side: string) => `<div class="row ${side}"><span>${l.price}</span><span>${l.size}</span></div>`;
  book.innerHTML = m.order_book.asks.slice(0, 15).reverse().map((l) => line(l, 'ask')).join('') + m.order_book.bids.slice(0, 15).map((l) => line(l, 'bid')).join('');
};
