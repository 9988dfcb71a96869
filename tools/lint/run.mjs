#!/usr/bin/env node
// Lints web/ and testbed/ (or the paths given, relative to the repository root) with the rules of
// eslint.config.mjs, prints every finding, then one line "lint: N passed, N failed" that counts
// files: a file passes when it has no finding at all.
//
// The type-aware rules read one TypeScript program per tsconfig project (the web app, the web
// tooling and browser checks, the testbed), each built once per thread that lints its files. With
// more than one core, the files of the web app project are linted in a thread of their own beside
// the rest, so each thread builds only the programs of its own files; with six cores or more, in
// three threads (each builds the app's program again, and the rules' work is split: 61 s in place
// of 97 s on eight cores, at 8.5 GB in place of 3.7). Each thread's heap gets a larger young
// generation: the type checker allocates fast, and with the default size about a third of the
// run went to scavenges.
import { availableParallelism } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { ESLint } from 'eslint';
import ts from 'typescript';
import { projects, typedFiles } from './eslint.config.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const overrideConfigFile = fileURLToPath(new URL('eslint.config.mjs', import.meta.url));
const DEFAULT_PATHS = ['web', 'testbed'];
const YOUNG_GENERATION_MB = 192;
// typescript-eslint builds each program once instead of keeping it up to date with the files
process.env.TSESTREE_SINGLE_RUN = 'true';

if (isMainThread) {
  const paths = process.argv.slice(2);
  const parts = paths.length > 0 ? [{ patterns: paths }] : await split();
  const results = (await Promise.all(parts.map(lintInWorker))).flat();
  results.sort((a, b) => (a.filePath < b.filePath ? -1 : a.filePath > b.filePath ? 1 : 0));
  const eslint = new ESLint({ cwd: root, overrideConfigFile });
  const report = (await eslint.loadFormatter('stylish')).format(results);
  if (report) process.stdout.write(report);
  const failed = results.filter((r) => r.errorCount + r.warningCount + r.fatalErrorCount > 0).length;
  console.log(`lint: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed > 0 || results.length === 0 ? 1 : 0);
} else {
  const { patterns, files, except, project } = workerData;
  const skip = new Set(except);
  const overrideConfig = [];
  if (skip.size > 0) overrideConfig.push({ ignores: [(file) => skip.has(file)] });
  if (project) overrideConfig.push({ basePath: root, files: typedFiles, languageOptions: { parserOptions: { project } } });
  const eslint = new ESLint({ cwd: root, overrideConfigFile, overrideConfig });
  const targets = patterns ?? (await lintable(eslint, files));
  const results = targets.length > 0 ? await eslint.lintFiles(targets) : [];
  parentPort.postMessage(results);
}

/** The whole tree in one thread, or, with a second core, the web app project's files in threads of their own. */
async function split() {
  const cores = availableParallelism();
  if (cores < 2) return [{ patterns: DEFAULT_PATHS }];
  const config = ts.getParsedCommandLineOfConfigFile(path.join(root, projects.webApp), {}, {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (d) => {
      throw new Error(ts.flattenDiagnosticMessageText(d.messageText, '\n'));
    },
  });
  const app = config.fileNames.map((f) => path.resolve(f)).filter((f) => /\.(ts|tsx|mts)$/.test(f));
  const threads = cores >= 6 ? 3 : 1;
  const parts = Array.from({ length: threads }, (_, k) => app.filter((_, i) => i % threads === k));
  return [
    ...parts.map((files) => ({ files, project: [projects.webApp] })),
    { patterns: DEFAULT_PATHS, except: app, project: [projects.webNode, projects.testbed] },
  ];
}

/** The given files that the configuration does not ignore. */
async function lintable(eslint, files) {
  const ignored = await Promise.all(files.map((f) => eslint.isPathIgnored(f)));
  return files.filter((_, i) => !ignored[i]);
}

function lintInWorker(part) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(fileURLToPath(import.meta.url), {
      workerData: part,
      resourceLimits: { maxYoungGenerationSizeMb: YOUNG_GENERATION_MB },
    });
    let results;
    worker.once('message', (r) => (results = r));
    worker.once('error', reject);
    worker.once('exit', (code) => (results && code === 0 ? resolve(results) : reject(new Error(`lint thread exited with ${code}`))));
  });
}
