// The invite page (/guilds/join/:code): redeems the code once for an account in no guild, then
// shows the guild.
import { useEffect, useRef } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { tr } from '../../ui/i18n';
import { guildPath } from '../model/guild_rules';
import { useGuildActions, useGuildViewer, useMembership } from '../hooks/guild_queries';

/** Codes redeemed in this page's life: one attempt per code. */
const tried = new Set<string>();

export default function JoinGuildPage() {
  const { code = '' } = useParams();
  const navigate = useNavigate();
  const { existence, exists } = useGuildViewer();
  const membership = useMembership();
  const { redeem } = useGuildActions();
  const attempt = useRef(false);
  const m = membership.data;
  const inGuild = m?.status === 'member' && m.guild;
  const go = () =>
    redeem.mutate(code.trim(), {
      onSuccess: (g) => void navigate(guildPath(g.guild_id), { replace: true }),
    });
  useEffect(() => {
    if (!exists || !membership.isSuccess || inGuild || tried.has(code) || attempt.current) return;
    tried.add(code);
    attempt.current = true;
    go();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [exists, membership.isSuccess, inGuild, code]);
  let body;
  if (existence === 'Deciding' || (exists && membership.isLoading) || redeem.isPending) body = <div data-testid="guild-join-redeeming">{tr('guilds_join_redeeming_code', 'Redeeming {{code}}…', { code })}</div>;
  else if (existence === 'NoWallet')
    body = (
      <div className="flex flex-col gap-2">
        <div>{tr('guilds_join_connect_prompt', 'Connect your wallet to join the guild.')}</div>
        <Button text={tr('connect_wallet', 'Connect wallet')} onClick={() => useAppState.setState({ showWalletOptions: true })} />
      </div>
    );
  else if (exists && inGuild && !redeem.isSuccess)
    body = (
      <div className="flex flex-col gap-2" data-testid="guild-join-already-member">
        <div>{tr('guilds_join_already_member', 'You are already in {{name}}.', { name: m.guild!.name })}</div>
        <Link className="underline" to={guildPath(m.guild!.guild_id)}>
          {tr('guilds_join_open_guild', 'Open {{name}}', { name: m.guild!.name })}
        </Link>
      </div>
    );
  else if (redeem.isError || membership.isError)
    body = (
      <div className="flex flex-col gap-2" data-testid="guild-join-failed">
        <div>{tr('guilds_join_failed', 'The invite could not be used.')}</div>
        <Button text={tr('try_again', 'Try again')} onClick={go} />
        <Link className="underline" to="/guilds">
          {tr('guilds_all_guilds', 'All guilds')}
        </Link>
      </div>
    );
  else if (exists) body = <div>{tr('guilds_join_success', 'Welcome to the guild!')}</div>;
  else
    body = (
      <div className="flex flex-col gap-2">
        <div>{tr('guilds_join_authenticate_prompt', 'Authenticate to join the guild.')}</div>
        <Button text={tr('authenticate', 'Authenticate')} onClick={() => useAppState.setState({ showOnboarding: true })} />
      </div>
    );
  return (
    <div className="mx-auto flex max-w-xl flex-col gap-3 p-4" data-testid="guild-join-page">
      <h1 className="text-2xl font-semibold">{tr('guilds_join_page_title', 'Join a guild')}</h1>
      {body}
    </div>
  );
}
