import type { ParsedRequest } from './http.ts';
import { SUPPORT_BOT_PATH, unpackStart, type UnpackedStart } from './read_only_tokens.ts';

/**
 * Stand-ins for the outside services the page reaches besides the exchange: the two network
 * probes (answered to HEAD and GET) and the captcha service's script. They are journalled and obey
 * faults like the exchange's paths, so a test can make a probe fail or hold the script back.
 */

export const PROBE_PATHS = ['/__testbed/probe/a', '/__testbed/probe/b'];
export const CAPTCHA_SCRIPT_PATH = '/__testbed/captcha.js';
/** the cookie the captcha service leaves for the page's REST client */
export const CAPTCHA_COOKIE = 'aws-waf-token';

export interface StandInAnswer {
  status: number;
  headers: Record<string, string>;
  body: string;
}

/** What the support bot's stand-in read from each `start` it was opened with (newest last). */
export const supportBotStarts: (UnpackedStart | { error: string; start: string })[] = [];

export const isStandInPath = (path: string) =>
  path === CAPTCHA_SCRIPT_PATH || PROBE_PATHS.includes(path) || path === SUPPORT_BOT_PATH || path === `${SUPPORT_BOT_PATH}/starts`;

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

/**
 * The support bot's deep link: it unpacks `start` (topic and read-only token) and keeps what it
 * read; GET .../starts lists it, DELETE .../starts forgets it.
 */
function supportBot(req: ParsedRequest): StandInAnswer {
  if (req.path === `${SUPPORT_BOT_PATH}/starts`) {
    if (req.method === 'DELETE') supportBotStarts.length = 0;
    return { status: 200, headers: { 'content-type': 'application/json', 'cache-control': 'no-store' }, body: JSON.stringify({ starts: supportBotStarts }) };
  }
  const start = new URLSearchParams(req.query).get('start') ?? '';
  let line: string;
  try {
    const read = unpackStart(start);
    supportBotStarts.push(read);
    line = `topic ${read.topic}, account ${read.account_index}, token valid until ${read.expiry}`;
  } catch (e) {
    supportBotStarts.push({ error: (e as Error).message, start });
    line = `unreadable start: ${(e as Error).message}`;
  }
  const body = `<!doctype html><title>Support</title><p data-testid="support-bot">${escapeHtml(line)}</p>`;
  return { status: 200, headers: { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' }, body };
}

/**
 * The captcha service's script: it leaves `window.AwsWafCaptcha`, whose `renderCaptcha` draws a
 * small form into the element it is given. Solving it (one click) stores a token in the cookie and
 * calls `onSuccess`; "Fail" calls `onError`. A missing integration key fails at once.
 */
export const CAPTCHA_SCRIPT = `(() => {
  let solved = 0;
  window.AwsWafCaptcha = {
    renderCaptcha(element, options) {
      const opts = options || {};
      if (typeof opts.apiKey !== 'string' || opts.apiKey === '') {
        if (typeof opts.onError === 'function') opts.onError(new Error('captcha: missing integration key'));
        return;
      }
      element.textContent = '';
      const form = document.createElement('div');
      form.setAttribute('data-testid', 'testbed-captcha');
      const title = document.createElement('p');
      title.textContent = 'Confirm you are human';
      const solve = document.createElement('button');
      solve.type = 'button';
      solve.textContent = 'I am human';
      solve.setAttribute('data-testid', 'testbed-captcha-solve');
      const fail = document.createElement('button');
      fail.type = 'button';
      fail.textContent = 'Fail';
      fail.setAttribute('data-testid', 'testbed-captcha-fail');
      solve.addEventListener('click', () => {
        solved += 1;
        const token = 'testbed-captcha-' + Date.now().toString(36) + '-' + solved;
        document.cookie = '${CAPTCHA_COOKIE}=' + token + '; path=/; SameSite=Lax';
        if (typeof opts.onSuccess === 'function') opts.onSuccess(token);
      });
      fail.addEventListener('click', () => {
        if (typeof opts.onError === 'function') opts.onError(new Error('captcha: failed'));
      });
      form.append(title, solve, fail);
      element.append(form);
    },
  };
})();
`;

export function handleStandIn(req: ParsedRequest): StandInAnswer | undefined {
  if (req.path === SUPPORT_BOT_PATH || req.path === `${SUPPORT_BOT_PATH}/starts`) return supportBot(req);
  if (req.path === CAPTCHA_SCRIPT_PATH) {
    if (req.method !== 'GET' && req.method !== 'HEAD') return { status: 405, headers: { 'content-type': 'text/plain' }, body: '' };
    return { status: 200, headers: { 'content-type': 'text/javascript; charset=utf-8', 'cache-control': 'no-store' }, body: req.method === 'HEAD' ? '' : CAPTCHA_SCRIPT };
  }
  if (PROBE_PATHS.includes(req.path)) {
    if (req.method !== 'GET' && req.method !== 'HEAD') return { status: 405, headers: { 'content-type': 'text/plain' }, body: '' };
    return { status: 204, headers: { 'cache-control': 'no-store' }, body: '' };
  }
  return undefined;
}
