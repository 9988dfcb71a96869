import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { ERROR_CODE_KEYS } from '../../core/errors/error_codes.gen';
import { builtInResources } from './resources';
import { isKeyWrittenOut, keysWrittenOut, literalKeyUses, missingEnglishTexts } from './testing/key_check';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

function fixture(files: Record<string, string>): string {
  const dir = mkdtempSync(join(tmpdir(), 'key-check-'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
  return dir;
}

describe('the key check', () => {
  it('finds an English text for every literal key under web/ and every declared key family', () => {
    expect(literalKeyUses(webDir).length).toBeGreaterThan(0);
    expect(missingEnglishTexts(webDir, builtInResources)).toEqual([]);
  });

  it('reports an unknown key with its file, line and namespace, and reads the namespace from the call', () => {
    const dir = fixture({
      'feature/view.tsx': [
        "const a = t('connect_wallet');",
        "const b = t('no_such_text_anywhere');",
        "const c = t('announcement', { ns: 'settings' });",
        "const d = t('maintenance_timer');",
        "const e = <RichText i18nKey=\"also_unknown\" />;",
        "const f = tr('api_errors.invalid_nonce', 'Invalid nonce');",
        "const g = t('trader_streak_days', { count: 2 }); // plural forms",
      ].join('\n'),
      'feature/view.test.tsx': "t('ignored_in_tests');",
    });
    expect(missingEnglishTexts(dir, builtInResources, [])).toEqual([
      'feature/view.tsx:2 translations:no_such_text_anywhere',
      // a settings key read as an interface text is a fault too
      'feature/view.tsx:4 translations:maintenance_timer',
      'feature/view.tsx:5 translations:also_unknown',
    ]);
  });

  it('reports a family member without English', () => {
    const dir = fixture({ 'empty.ts': '' });
    expect(
      missingEnglishTexts(dir, builtInResources, [{ builtBy: 'fixture', namespace: 'translations', prefix: 'order_status_', suffixes: ['invented'] }]),
    ).toEqual(['fixture: translations:order_status_invented']);
  });
});

describe('the written-out key check', () => {
  it.each([
    // key, text, only the key written out
    ['cancel_all_modal', 'Cancel all modal', true],
    ['competitions_page_subtitle', 'Competitions page subtitle', true],
    ['trader_streak_column', 'trader streak column', true],
    ['wallets_tracked_tooltip', 'Wallets tracked tooltip', true],
    ['points_leaderboard_subtitle_wendmark', 'Points leaderboard subtitle wendmark', true],
    ['qlp_deposit_pending_notice', 'QLP deposit pending notice', true],
    ['guild_duel_min_members_max_hint', 'Guild duel min members max hint', true],
    ['order_size_title', 'order_size_title', true],
    ['some_plain_words', 'some_plain_words', true],
    // real texts, including ones that happen to be their key's words
    ['cancel_all_modal', 'Cancel all orders', false],
    ['trader_streak_column', 'Streak', false],
    ['add_margin', 'Add margin', false],
    ['close_market', 'Close {{market}}', false],
    ['profile_name', 'Name shown on your profile', false],
    ['wendmark_chain', 'Wendmark Chain', false],
    ['error', 'error', false],
  ])('%s = %j: %s', (key, text, writtenOut) => {
    expect(isKeyWrittenOut(key, text)).toBe(writtenOut);
  });

  it('finds no built-in English text and no English fallback in the sources that only repeats its key', () => {
    expect(keysWrittenOut(webDir, builtInResources)).toEqual([]);
  });

  it('fails on a planted written-out text in the resources and in a source fallback, nested groups included', () => {
    const planted = {
      en: {
        ...builtInResources.en,
        translations: {
          ...builtInResources.en.translations,
          close_all_positions_modal: 'Close all positions modal',
          validation: { amount_error: 'Amount error' },
          search_batch_market_address: 'Search batch market address',
          exchange_stats: 'Exchange stats',
        },
      },
    };
    const dir = fixture({
      'feature/view.tsx': [
        "const a = tr('explorer_search_placeholder', 'Explorer search placeholder');",
        // the built-in text hides the sources' own words
        "const b = tr('search_batch_market_address', 'Go to: batch, block, log or account');",
        // one source agrees with the built-in text: a choice of words, not a placeholder
        "const c = tr('exchange_stats', 'Stats');",
        "const d = tr('exchange_stats', 'Exchange Stats');",
      ].join('\n'),
    });
    expect(keysWrittenOut(dir, planted)).toEqual([
      'translations:close_all_positions_modal = "Close all positions modal"',
      'translations:validation.amount_error = "Amount error"',
      'feature/view.tsx:1 translations:explorer_search_placeholder = "Explorer search placeholder"',
      'feature/view.tsx:2 translations:search_batch_market_address = "Search batch market address" hides the sources\' "Go to: batch, block, log or account"',
    ]);
  });
});

describe('built-in English', () => {
  it('has a text for every key of the exchange error-code table', () => {
    const en = builtInResources.en.translations as { api_errors: Record<string, unknown> };
    const missing = [...ERROR_CODE_KEYS.values()].filter((key) => {
      const text = en.api_errors[key.replace(/^api_errors\./, '')];
      return typeof text !== 'string' || text.trim() === '';
    });
    expect(missing).toEqual([]);
  });

  it('keeps the error texts the toasts depend on', () => {
    const errors = (builtInResources.en.translations as { api_errors: Record<string, string> }).api_errors;
    expect(errors.invalid_margin_mode).toBe('Invalid margin mode. <Switch/>');
    expect(errors.maximum_active_limit_order_count_reached).toBe('Maximum active limit order count reached ({{limit}})');
    expect(errors.geo_restriction_not_allowed).toBe('You are accessing Quarvel from a restricted jurisdiction.');
  });

  it('holds the 27 remote settings with their built-in values', () => {
    const settings = builtInResources.en.settings as Record<string, string>;
    expect(Object.keys(settings)).toHaveLength(27);
    expect(settings).toMatchObject({
      announcement: ' ',
      deposit_flow_switch: 'false',
      gasless_deposit_enabled: 'true',
      maintenance_timer: '2026-08-30T11:00:00Z',
      wd_maintenance_timer: '2026-08-21T11:00:00Z',
      wd_deposit_flow_fun: 'false',
      test_announcement: 'Test2',
      test_maintenance_timer: '2026-11-8T11:55:00Z',
    });
  });
});
