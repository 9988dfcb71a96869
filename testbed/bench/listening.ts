// The address a testbed started as a child process reports once it listens.
import type { ChildProcess } from 'node:child_process';

export function listeningUrl(child: ChildProcess, limitMs: number): Promise<string> {
  let out = '';
  return new Promise<string>((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`testbed did not start within ${limitMs / 1000} s`)), limitMs);
    child.stdout!.on('data', (d: Buffer) => {
      out += d.toString();
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(t);
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`testbed exited with ${code}`)));
  });
}
