#!/usr/bin/env node
// Lints web/ and testbed/ (or the paths given, relative to the repository root) with the rules of
// eslint.config.mjs, prints every finding, then one line "lint: N passed, N failed" that counts
// files: a file passes when it has no finding at all.
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';

const root = fileURLToPath(new URL('../..', import.meta.url));
const paths = process.argv.slice(2);

const eslint = new ESLint({ cwd: root, overrideConfigFile: fileURLToPath(new URL('eslint.config.mjs', import.meta.url)) });
const results = await eslint.lintFiles(paths.length > 0 ? paths : ['web', 'testbed']);
const report = (await eslint.loadFormatter('stylish')).format(results);
if (report) process.stdout.write(report);
const failed = results.filter((r) => r.errorCount + r.warningCount + r.fatalErrorCount > 0).length;
console.log(`lint: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed > 0 || results.length === 0 ? 1 : 0);
