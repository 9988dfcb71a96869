import { isPartnerEdition } from '../../core/editions/edition';
import { PixelMark } from '../identicon/PixelMark';
import { guildMarkSeed, guildPath } from './display_rules';

export { guildPath, profilePath } from './display_rules';

/** A guild's mark: the identicon drawn for "guild:" + id. */
export function GuildMark({ id, size = 16 }: { id: string | number; size?: number }) {
  return <PixelMark address={guildMarkSeed(id)} size={size} />;
}
GuildMark.displayName = 'GuildMark';

/** A link to a guild with its mark and name; absent in the partner editions; its click stays out of the row. */
export function GuildChip({ id, name }: { id: string | number; name: string }) {
  if (isPartnerEdition()) return null;
  return (
    <a
      href={guildPath(id)}
      data-testid="guild-chip"
      onClick={(e) => e.stopPropagation()}
      className="inline-flex max-w-[160px] items-center gap-1.5 rounded-pill bg-fill px-1.5 py-0.5 text-sm text-ink hover:bg-elevated"
    >
      <GuildMark id={id} />
      <span className="truncate">{name}</span>
    </a>
  );
}
GuildChip.displayName = 'GuildChip';
