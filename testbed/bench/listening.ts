// Lines a testbed started as a child process writes to its standard output: the address it reports
// once it listens, and the markers the bench's preloaded helpers print.
import type { ChildProcess } from 'node:child_process';

/** The start of the line bench/collect_on_signal.ts prints once a signal's garbage collections are done (heap in use and resident bytes after an ordinary and after a compacting one follow). */
export const COLLECTED_MARKER = 'bench: garbage collected';

/**
 * The first match of `pattern` in what the child writes from now on. Rejects when the child exits or
 * `limitMs` passes first; either way the listeners and the timer are gone once it settles.
 */
export function outputMatch(child: ChildProcess, pattern: RegExp, limitMs: number, what: string): Promise<RegExpExecArray> {
  let out = '';
  return new Promise<RegExpExecArray>((resolve, reject) => {
    const settle = () => {
      clearTimeout(t);
      child.stdout!.off('data', onData);
      child.off('exit', onExit);
    };
    const onData = (d: Buffer) => {
      out += d.toString();
      const m = pattern.exec(out);
      if (m) {
        settle();
        resolve(m);
      }
    };
    const onExit = (code: number | null) => {
      settle();
      reject(new Error(`testbed exited with ${code} before ${what}`));
    };
    const t = setTimeout(() => {
      settle();
      reject(new Error(`testbed did not ${what} within ${limitMs / 1000} s`));
    }, limitMs);
    child.stdout!.on('data', onData);
    child.on('exit', onExit);
  });
}

export async function listeningUrl(child: ChildProcess, limitMs: number): Promise<string> {
  const m = await outputMatch(child, /listening on (http:\/\/127\.0\.0\.1:\d+)/, limitMs, 'start');
  return m[1];
}
