// What the page sent to the testbed, read from the testbed's request journal: a mark before an
// action, then the posts to one path since that mark, each as its form fields.
import { control } from './test_wallet';

/** The journal's last sequence number: later entries are what the page sends from now on. */
export async function journalMark(): Promise<number> {
  const { entries } = await control('/journal');
  return entries.at(-1)?.seq ?? 0;
}

const fieldsOf = (e: { fields: [string, string][] }) => Object.fromEntries(e.fields);

/** The form fields of every POST to the path since the mark, in order. */
export async function sent(path: string, mark: number): Promise<Record<string, string>[]> {
  return (await control(`/journal?path=${encodeURIComponent(path)}&method=POST&since=${mark}`)).entries.map(fieldsOf);
}

/** A transaction's info; order indexes pass 2^53, so they are read as text. */
export const txInfo = (text: string) => JSON.parse(text.replace(/"(ClientOrderIndex|Index|OrderIndex)":(\d+)/g, '"$1":"$2"'));

/** The transactions the page posted since the mark, each as its type and info. */
export async function sentSince(mark: number): Promise<{ type: number; info: any }[]> {
  return (await sent('/api/v1/sendTx', mark)).map((f) => ({ type: Number(f.tx_type), info: txInfo(f.tx_info) }));
}

/** The transaction types the page posted since the mark, single and batched, in the order sent. */
export async function sentTypes(mark: number): Promise<number[]> {
  const posts = async (path: string) => (await control(`/journal?path=${encodeURIComponent(path)}&method=POST&since=${mark}`)).entries as { seq: number; fields: [string, string][] }[];
  const single = (await posts('/api/v1/sendTx')).map((e) => ({ seq: e.seq, types: [Number(fieldsOf(e).tx_type)] }));
  const batch = (await posts('/api/v1/sendTxBatch')).map((e) => ({ seq: e.seq, types: JSON.parse(fieldsOf(e).tx_types) as number[] }));
  return [...single, ...batch].sort((a, b) => a.seq - b.seq).flatMap((x) => x.types);
}
