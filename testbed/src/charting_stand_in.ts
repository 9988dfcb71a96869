// Test equipment: a stand-in for the closed advanced charting library, served at the library's
// versioned path. It offers the same constructor and the calls the page makes, draws the bars it
// gets from the page's datafeed and the lines, marks and shapes as plain DOM with test ids, keeps a
// journal of every call (window.__chartStandIn.journal) and lets tests fire the widget's events.
// It is never part of the page build.

export const CHARTING_LIBRARY_PREFIX = '/fe/charting_library/30.0.0/';
export const CHARTING_LIBRARY_SCRIPT = 'charting_library.js';

export const CHARTING_STAND_IN_SOURCE = String.raw`(function () {
  'use strict';
  var journal = [];
  var widgets = [];
  function log(call, args) { journal.push({ call: call, args: args === undefined ? [] : JSON.parse(JSON.stringify(args, function (k, v) { return typeof v === 'function' ? '[function]' : v; })) }); }
  function Emitter() { this.list = []; }
  Emitter.prototype.subscribe = function (_obj, cb) { this.list.push(cb); };
  Emitter.prototype.unsubscribe = function (_obj, cb) { this.list = this.list.filter(function (x) { return x !== cb; }); };
  Emitter.prototype.fire = function () { var a = arguments; this.list.slice().forEach(function (cb) { cb.apply(null, a); }); };

  function Chart(widget, index, symbol, resolution) {
    this.w = widget; this.index = index; this.sym = symbol; this.res = resolution; this.type = 1; this.bars = [];
    this.ev = { symbol: new Emitter(), interval: new Emitter(), type: new Emitter(), loaded: new Emitter(), range: new Emitter() };
    this.ready = false; this.readyCallbacks = []; this.marksEl = null; this.guid = 0;
    this.el = document.createElement('div');
    this.el.setAttribute('data-testid', 'tv-chart-' + index);
    this.el.style.cssText = 'position:relative;height:100%;overflow:hidden';
    this.barsEl = document.createElement('div'); this.barsEl.setAttribute('data-testid', 'tv-bars');
    this.linesEl = document.createElement('div'); this.linesEl.setAttribute('data-testid', 'tv-lines');
    this.el.appendChild(this.barsEl); this.el.appendChild(this.linesEl);
  }
  Chart.prototype.load = function () {
    var self = this, df = this.w.options.datafeed, token = ++this.guid;
    this.ready = false;
    if (this.listener) df.unsubscribeBars(this.listener);
    df.resolveSymbol(this.sym, function (info) {
      self.info = info;
      var now = Math.floor(Date.now() / 1000);
      df.getBars(info, self.res, { from: now - 300 * 3600, to: now, countBack: 300, firstDataRequest: true }, function (bars, meta) {
        if (token !== self.guid) return;
        self.bars = bars; self.draw(); self.ready = true;
        self.readyCallbacks.splice(0).forEach(function (cb) { cb(); });
        self.ev.loaded.fire();
        self.w.chartReady();
      }, function (message) { log('getBars.error', [message]); });
      self.listener = 'standin-' + self.index + '-' + token;
      df.subscribeBars(info, self.res, function (bar) { self.bars.push(bar); self.draw(); }, self.listener);
    });
  };
  Chart.prototype.draw = function () {
    this.barsEl.setAttribute('data-count', String(this.bars.length));
    this.barsEl.setAttribute('data-symbol', this.sym);
    this.barsEl.setAttribute('data-resolution', this.res);
    var last = this.bars[this.bars.length - 1];
    this.barsEl.setAttribute('data-last-close', last ? String(last.close) : '');
  };
  Chart.prototype.symbol = function () { return this.sym; };
  Chart.prototype.resolution = function () { return this.res; };
  Chart.prototype.setResolution = function (r, cb) { log('setResolution', [this.index, r]); if (r === this.res) { if (cb) cb(); return; } this.res = r; this.ev.interval.fire(r, {}); this.load(); if (cb) cb(); };
  Chart.prototype.setSymbol = function (s, a, b) { var r = typeof a === 'string' ? a : null; var cb = typeof a === 'function' ? a : b; log('setSymbol', [this.index, s, r]); var changed = s !== this.sym; this.sym = s; if (r) this.res = r; if (changed) this.ev.symbol.fire({ name: s, ticker: s }); this.load(); if (cb) cb(); };
  Chart.prototype.chartType = function () { return this.type; };
  Chart.prototype.setChartType = function (t) { log('setChartType', [this.index, t]); this.type = t; this.ev.type.fire(t); };
  Chart.prototype.onSymbolChanged = function () { return this.ev.symbol; };
  Chart.prototype.onIntervalChanged = function () { return this.ev.interval; };
  Chart.prototype.onChartTypeChanged = function () { return this.ev.type; };
  Chart.prototype.onDataLoaded = function () { return this.ev.loaded; };
  Chart.prototype.onVisibleRangeChanged = function () { return this.ev.range; };
  Chart.prototype.dataReady = function (cb) { if (this.ready) { if (cb) cb(); return true; } if (cb) this.readyCallbacks.push(cb); return false; };
  Chart.prototype.getVisibleRange = function () { var b = this.bars; return b.length ? { from: Math.floor(b[0].time / 1000), to: Math.floor(b[b.length - 1].time / 1000) } : { from: 0, to: 0 }; };
  Chart.prototype.resetData = function () { log('resetData', [this.index]); this.load(); };
  Chart.prototype.refreshMarks = function () { log('refreshMarks', [this.index]); };
  Chart.prototype.clearMarks = function () { log('clearMarks', [this.index]); };
  Chart.prototype.getAllStudies = function () { return []; };
  Chart.prototype.removeEntity = function (id) { log('removeEntity', [this.index, id]); };
  Chart.prototype.createStudy = function (name) { log('createStudy', [this.index, name]); return Promise.resolve('study-' + name); };
  Chart.prototype.createShape = function (point, options) { log('createShape', [this.index, point, options]); var d = document.createElement('div'); d.setAttribute('data-testid', 'tv-shape'); d.textContent = (options && options.text) || ''; this.linesEl.appendChild(d); return Promise.resolve('shape'); };
  Chart.prototype.barTimeToEndOfPeriod = function (t) { return t; };
  Chart.prototype.endOfPeriodToBarTime = function (t) { return t; };
  Chart.prototype.getTimezoneApi = function () { var i = this.index; return { setTimezone: function (z) { log('setTimezone', [i, z]); } }; };
  // the price scale spans the loaded bars' lows and highs with a 5 % margin; the pane fills the chart
  Chart.prototype.priceRange = function () {
    var lo = Infinity, hi = -Infinity;
    this.bars.forEach(function (b) { if (b.low < lo) lo = b.low; if (b.high > hi) hi = b.high; });
    if (!isFinite(lo)) return null;
    var m = (hi - lo) * 0.05 || 1; return { from: lo - m, to: hi + m };
  };
  Chart.prototype.yOf = function (price) { var r = this.priceRange(); var h = this.el.clientHeight; return r ? ((r.to - price) / (r.to - r.from)) * h : 0; };
  Chart.prototype.getPanes = function () {
    var self = this, i = this.index;
    return [{
      getMainSourcePriceScale: function () { return { setAutoScale: function (on) { log('setAutoScale', [i, on]); }, getVisiblePriceRange: function () { return self.priceRange(); } }; },
      getHeight: function () { return self.el.clientHeight; }
    }];
  };
  Chart.prototype.createOrderLine = function () { return line(this, 'order'); };
  Chart.prototype.createPositionLine = function () { return line(this, 'position'); };

  function line(chart, kind) {
    // a line is a 1 px row at its price's height, so that tests can point at it
    var d = document.createElement('div'); d.setAttribute('data-testid', 'tv-' + kind + '-line'); chart.linesEl.appendChild(d);
    d.style.cssText = 'position:absolute;left:0;right:0;height:1px;font-size:10px;line-height:1px;white-space:nowrap;pointer-events:none';
    var state = { price: 0, text: '', quantity: '' }; var handlers = {};
    var api = {};
    ['setText', 'setQuantity', 'setPrice', 'setLineColor', 'setBodyTextColor', 'setQuantityTextColor', 'setLineStyle', 'setLineLength', 'setEditable', 'setCancellable', 'setTooltip', 'setModifyTooltip', 'setCancelTooltip', 'setBodyBorderColor', 'setBodyBackgroundColor', 'setQuantityBackgroundColor', 'setQuantityBorderColor', 'setCancelButtonBorderColor', 'setCancelButtonBackgroundColor', 'setCancelButtonIconColor', 'setReverseButtonIconColor', 'setReverseButtonBackgroundColor', 'setCloseButtonIconColor', 'setCloseButtonBackgroundColor', 'setBodyFont', 'setQuantityFont', 'setExtendLeft'].forEach(function (m) {
      api[m] = function (v) {
        state[m] = v; if (m === 'setPrice') state.price = v; if (m === 'setText') state.text = v; if (m === 'setQuantity') state.quantity = v;
        d.setAttribute('data-price', String(state.price)); d.style.top = chart.yOf(state.price) + 'px';
        if (m === 'setEditable') d.setAttribute('data-editable', String(v)); if (m === 'setCancellable') d.setAttribute('data-cancellable', String(v));
        d.textContent = state.text + ' ' + state.quantity; return api;
      };
    });
    ['onMove', 'onCancel', 'onModify', 'onClose', 'onReverse'].forEach(function (m) { api[m] = function (a, b) { handlers[m] = typeof a === 'function' ? a : b; return api; }; });
    api.getPrice = function () { return state.price; };
    api.remove = function () { d.remove(); };
    d.__standIn = { state: state, fire: function (m, price) { if (price !== undefined) api.setPrice(price); if (handlers[m]) handlers[m](); } };
    log('create' + kind + 'Line', [chart.index]);
    return api;
  }

  function Widget(options) {
    log('widget', [options]);
    this.options = options; this.ready = false; this.readyCallbacks = []; this.events = {}; this.lay = 's'; this.active = 0;
    var host = document.getElementById(options.container);
    this.root = document.createElement('div'); this.root.setAttribute('data-testid', 'tv-stand-in'); this.root.style.cssText = 'height:100%';
    if (host) host.appendChild(this.root);
    this.charts = [new Chart(this, 0, options.symbol, options.interval)];
    this.root.appendChild(this.charts[0].el);
    var self = this;
    // a test may hold the widget back before it asks for any history
    if (window.__chartStandInHold) { log('held'); } else options.datafeed.onReady(function (config) { log('onReady', [config]); self.charts[0].load(); });
    widgets.push(this);
  }
  Widget.prototype.chartReady = function () { if (this.ready) return; this.ready = true; this.readyCallbacks.splice(0).forEach(function (cb) { cb(); }); };
  Widget.prototype.onChartReady = function (cb) { if (this.ready) cb(); else this.readyCallbacks.push(cb); };
  Widget.prototype.activeChart = function () { return this.charts[this.active]; };
  Widget.prototype.chart = function (i) { return this.charts[i]; };
  Widget.prototype.chartsCount = function () { return this.charts.length; };
  Widget.prototype.activeChartIndex = function () { return this.active; };
  Widget.prototype.setActiveChart = function (i) { log('setActiveChart', [i]); this.active = i; this.fire('activeChartChanged', i); };
  Widget.prototype.layout = function () { return this.lay; };
  Widget.prototype.setLayout = function (l) { log('setLayout', [l]); this.lay = l; var n = { s: 1, '2h': 2, '2v': 2, '3h': 3, '3v': 3, '2-1': 3, '3s': 3, '4h': 4, '4v': 4, '4s': 4, '2-2': 4, '4': 4 }[l] || 1; while (this.charts.length < n) { var c = new Chart(this, this.charts.length, this.charts[0].sym, this.charts[0].res); this.charts.push(c); this.root.appendChild(c.el); c.load(); } this.fire('layout_changed'); };
  Widget.prototype.save = function (cb) { log('save'); cb({ charts: [{ panes: [], chartProperties: { paneProperties: { background: this.options.overrides['paneProperties.background'] } } }] }); };
  Widget.prototype.changeTheme = function (t) { log('changeTheme', [t]); return Promise.resolve(); };
  Widget.prototype.applyOverrides = function (o) { log('applyOverrides', [o]); };
  Widget.prototype.resetCache = function () { log('resetCache'); };
  Widget.prototype.takeClientScreenshot = function () { log('takeClientScreenshot'); var c = document.createElement('canvas'); c.width = 200; c.height = 100; var g = c.getContext('2d'); g.fillStyle = '#123456'; g.fillRect(0, 0, 200, 100); return Promise.resolve(c); };
  Widget.prototype.getStudiesList = function () { return ['Compare', 'Overlay', 'Moving Average', 'Relative Strength Index', 'Volume']; };
  Widget.prototype.subscribe = function (e, cb) { (this.events[e] = this.events[e] || []).push(cb); };
  Widget.prototype.unsubscribe = function (e, cb) { this.events[e] = (this.events[e] || []).filter(function (x) { return x !== cb; }); };
  Widget.prototype.fire = function (e) { var a = Array.prototype.slice.call(arguments, 1); (this.events[e] || []).slice().forEach(function (cb) { cb.apply(null, a); }); };
  Widget.prototype.remove = function () { log('remove'); this.root.remove(); widgets.splice(widgets.indexOf(this), 1); };

  window.TradingView = { widget: Widget, version: function () { return '30.0.0-stand-in'; } };
  window.__chartStandIn = {
    journal: journal,
    calls: function (name) { return journal.filter(function (j) { return j.call === name; }); },
    widget: function () { return widgets[widgets.length - 1]; },
    /** the user picks an interval or a symbol on the active chart */
    userSetResolution: function (r) { var w = widgets[widgets.length - 1]; w.activeChart().setResolution(r); },
    userSetSymbol: function (s) { var w = widgets[widgets.length - 1]; w.activeChart().setSymbol(s); },
    fire: function (event) { var w = widgets[widgets.length - 1]; w.fire.apply(w, arguments); },
    /** fires a line handler ("onMove", "onCancel" ...) of the n-th order line, moving it to price first */
    fireLine: function (n, handler, price, kind) { var el = document.querySelectorAll('[data-testid="tv-' + (kind || 'order') + '-line"]')[n]; if (el) el.__standIn.fire(handler, price); },
    /** the y (px from the active chart's top) of a price */
    yOf: function (price) { var w = widgets[widgets.length - 1]; return w.activeChart().yOf(price); }
  };
})();
`;
