// Global announcement dialogs from the remote settings: which ids are pending, in which order, and
// what each dialog shows.
import { editionOrTestPrefix, settingText, type SettingsReader } from '../../content';

/** Ids with a rule of their own (who sees them, what their button does). */
export const RULED_ANNOUNCEMENTS = ['universal_cross_margin', 'referrer_referees_eligible', 'guilds'] as const;
export type RuledAnnouncement = (typeof RULED_ANNOUNCEMENTS)[number];

const isRuled = (id: string): id is RuledAnnouncement => (RULED_ANNOUNCEMENTS as readonly string[]).includes(id);

const splitIds = (text: string) =>
  text
    .split(',')
    .map((id) => id.trim())
    .filter((id) => id !== '');

/** The listed ids, then the targeted ids that have a rule; "test_announcement" dropped on mainnet hosts. */
export function globalAnnouncementIds(read: SettingsReader, { mainnetHost, env }: { mainnetHost: boolean; env?: string | null }): string[] {
  const prefix = editionOrTestPrefix(env);
  const ids = [...splitIds(read(`${prefix}global_announcement_ids`)), ...splitIds(read(`${prefix}targeted_global_announcement_ids`)).filter(isRuled)];
  const unique = [...new Set(ids)];
  return mainnetHost ? unique.filter((id) => id !== 'test_announcement') : unique;
}

export function globalAnnouncementKey(id: string, part: 'title' | 'image' | 'body' | 'cta', env?: string | null): string {
  return `${editionOrTestPrefix(env)}global_announcement_${id}_${part}`;
}

/** Ids not dismissed yet whose title exists (decided once, when the dialogs mount). */
export function pendingGlobalAnnouncements(ids: readonly string[], dismissed: Readonly<Record<string, boolean>>, read: SettingsReader, env?: string | null): string[] {
  return ids.filter((id) => !dismissed[id] && settingText(read, globalAnnouncementKey(id, 'title', env)) !== '');
}

export interface AnnouncementAudience {
  /** the user's referees are eligible; "undecided" while that is still being read */
  refereesEligible: boolean | 'undecided';
  partnerEdition: boolean;
}

/** Whether a rule lets the id through for this user ("undecided": wait); ids without a rule always show. */
export function isForThisUser(id: string, audience: AnnouncementAudience): boolean | 'undecided' {
  if (id === 'referrer_referees_eligible') return audience.refereesEligible;
  if (id === 'guilds') return !audience.partnerEdition;
  return true;
}

export interface GlobalAnnouncementView {
  id: string;
  title: string;
  /** http(s) only */
  image: string | null;
  body: string;
  /** the button's text when the rule has an action and a text is set; null: "Got it" */
  cta: string | null;
}

/**
 * The dialog of one id, read from the settings; under the advanced naming of the premium tier each
 * key's "_advanced" variant stands in for it where it is set.
 */
export function globalAnnouncementView(id: string, read: SettingsReader, env?: string | null, advancedNaming = false): GlobalAnnouncementView {
  const text = (part: 'title' | 'image' | 'body' | 'cta') => {
    const key = globalAnnouncementKey(id, part, env);
    const advanced = advancedNaming ? settingText(read, `${key}_advanced`) : '';
    return advanced !== '' ? advanced : settingText(read, key);
  };
  const image = text('image');
  const cta = text('cta');
  return {
    id,
    title: text('title'),
    image: /^https?:\/\//i.test(image) ? image : null,
    body: text('body'),
    cta: isRuled(id) && cta !== '' ? cta : null,
  };
}
