// Build settings of the portfolio page: the team-access allow list (empty by default) and the QRV
// token on L1 whose balance counts for core holders (none by default: the L1 balance counts 0).
type Env = Record<string, string | boolean | undefined>;

const ADDRESS = /^0x[0-9a-fA-F]{40}$/;

export interface PortfolioSettings {
  teamAccessAllowList: readonly string[];
  qrvTokenAddress: `0x${string}` | null;
}

export function readPortfolioSettings(env: Env): PortfolioSettings {
  const text = (key: string) => (typeof env[key] === 'string' ? (env[key] as string).trim() : '');
  const list = text('QUARVEL_TEAM_ACCESS_ALLOW_LIST')
    .split(',')
    .map((a) => a.trim())
    .filter((a) => a !== '');
  const bad = list.find((a) => !ADDRESS.test(a));
  if (bad) throw new Error(`QUARVEL_TEAM_ACCESS_ALLOW_LIST holds ${bad}, which is no address`);
  const token = text('QUARVEL_QRV_TOKEN_ADDRESS');
  if (token !== '' && !ADDRESS.test(token)) throw new Error('QUARVEL_QRV_TOKEN_ADDRESS must be an address (0x and 40 hex digits)');
  return { teamAccessAllowList: list.map((a) => a.toLowerCase()), qrvTokenAddress: token === '' ? null : (token as `0x${string}`) };
}

export const portfolioSettings: PortfolioSettings = readPortfolioSettings(import.meta.env as Env);
