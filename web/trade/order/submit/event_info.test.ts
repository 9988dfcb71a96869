import { describe, expect, it } from 'vitest';
import { orderIdFromEventInfo } from './event_info';

describe('orderIdFromEventInfo', () => {
  it.each([
    ['an index above 2^53 stays exact', '{"m":0,"to":{"i":281474976710656123,"a":3}}', '281474976710656123'],
    ['a small index', '{"m":0,"to":{"i":42,"a":3},"mo":{"i":9,"a":1}}', '42'],
    ['a grouped create takes the first of its list', '{"m":1,"to":{"i":"7,8,9","a":3}}', '7'],
    ['a record without `to` is read itself', '{"i":"12,13"}', '12'],
    ['no index', '{"m":0}', null],
    ['a failed transaction', '{"code":21700,"message":"invalid order index"}', null],
    ['not JSON', 'garbage', null],
    ['empty', '', null],
    ['a negative index', '{"to":{"i":-5}}', null],
  ])('%s', (_name, text, expected) => {
    expect(orderIdFromEventInfo(text)).toBe(expected);
  });
});
