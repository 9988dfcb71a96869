// Sums the test layers' results into one line "N passed, N failed" (", N skipped" when any) and
// exits non-zero when any layer failed, did not run, or ran no test.
import { existsSync, readFileSync } from 'node:fs';

const layers = process.argv.slice(2);
const read = (f) => (existsSync(f) ? readFileSync(f, 'utf8') : null);
const json = (f) => { const t = read(f); try { return t == null ? null : JSON.parse(t); } catch { return null; } };

function vitest(file) {
  const j = json(file);
  if (!j) return null;
  const passed = j.numPassedTests;
  let failed = j.numFailedTests;
  if (j.success === false && failed === 0) failed = 1; // unhandled errors or a suite that failed to load
  return { passed, failed, skipped: j.numPendingTests + j.numTodoTests };
}

const parsers = {
  ctest(log) {
    const m = /(\d+)% tests passed, (\d+) tests? failed out of (\d+)/.exec(log);
    return m ? { passed: +m[3] - +m[2], failed: +m[2], skipped: 0 } : null;
  },
  node(log) {
    const pass = /^(?:ℹ|#) pass (\d+)/m.exec(log), fail = /^(?:ℹ|#) fail (\d+)/m.exec(log);
    const skip = /^(?:ℹ|#) skipped (\d+)/m.exec(log);
    return pass && fail ? { passed: +pass[1], failed: +fail[1], skipped: skip ? +skip[1] : 0 } : null;
  },
  web: () => vitest('reports/vitest-web.json'),
  testbed: () => vitest('reports/vitest-testbed.json'),
  e2e() {
    const j = json('reports/playwright.json');
    if (!j) return null;
    const s = j.stats;
    return { passed: s.expected + s.flaky, failed: s.unexpected, skipped: s.skipped };
  },
  lint(log) {
    const m = /^lint: (\d+) passed, (\d+) failed/m.exec(log);
    return m ? { passed: +m[1], failed: +m[2], skipped: 0 } : null;
  },
  'shell-e2e'(log) {
    const lines = [...log.matchAll(/^shell-e2e: (\d+) passed, (\d+) failed/gm)];
    const m = lines.at(-1);
    return m ? { passed: +m[1], failed: +m[2], skipped: 0 } : null;
  },
};

// The names of failed cases, so the tail of a run's output says what to look at.
function failedNames(layer, log) {
  if (layer === 'web' || layer === 'testbed') {
    const j = json(`reports/vitest-${layer}.json`);
    return (j?.testResults ?? []).flatMap((f) => {
      const cases = (f.assertionResults ?? []).filter((a) => a.status === 'failed').map((a) => `${f.name}: ${a.fullName}`);
      return cases.length || f.status !== 'failed' ? cases : [`${f.name}: ${(f.message ?? '').split('\n')[0]}`];
    });
  }
  if (layer === 'e2e') return e2eNames('unexpected');
  if (layer === 'ctest') return [...log.matchAll(/^\s*\d+ - (.+?) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)[^)]*\)/gm)].map((m) => m[1]);
  if (layer === 'node') return [...log.matchAll(/^\s*✖ (.+?) \(/gm)].map((m) => m[1]);
  if (layer === 'shell-e2e') return [...log.matchAll(/^not ok\s+-?\s*(.+)$/gm)].map((m) => m[1]);
  return [];
}

// What Vitest caught outside the cases (an unhandled error or rejection fails the run with every
// case passed): its first lines and the file and case it names, so such a run says why it failed.
function unhandled(log) {
  const at = log.search(/Unhandled (Errors|Rejection|Error)/);
  if (at < 0) return [];
  return log.slice(at).split('\n').map((l) => l.replace(/⎯/g, '').trim())
    .filter((l) => /^(Unhandled|Vitest caught|[A-Za-z]*(Error|Exception)\b|This error originated|The latest test)/.test(l))
    .slice(0, 12).map((l) => l.slice(0, 300));
}

// Where a browser case first failed and the first lines of its error (colour codes removed): only
// the tail of a run's output may be kept, and it should say why as well as what.
function e2eFailure(test) {
  const error = test.results?.find((r) => r.error)?.error;
  if (!error) return '';
  const lines = (error.message ?? '').replace(/\u001b\[[0-9;]*m/g, '').split('\n').map((l) => l.trim()).filter(Boolean);
  const at = error.location ? `${error.location.file.split('/').pop()}:${error.location.line}: ` : '';
  return `\n      ${at}${lines.slice(0, 4).join(' | ').slice(0, 400)}`;
}

// Browser cases by their outcome: 'unexpected' failed, 'flaky' passed only on a retry.
function e2eNames(status) {
  const out = [];
  const walk = (suite, path) => {
    for (const spec of suite.specs ?? []) {
      const test = spec.tests?.find((t) => t.status === status);
      if (test) out.push(`${spec.file}: ${[...path, spec.title].join(' › ')}${e2eFailure(test)}`);
    }
    for (const child of suite.suites ?? []) walk(child, child.title && !child.title.endsWith('.ts') ? [...path, child.title] : path);
  };
  for (const s of json('reports/playwright.json')?.suites ?? []) walk(s, []);
  return out;
}

// The slowest cases of a layer, so that a slow case is seen when it lands: [name, seconds].
function slowest(layer, log) {
  const cases = [];
  if (layer === 'web' || layer === 'testbed') {
    for (const f of json(`reports/vitest-${layer}.json`)?.testResults ?? []) {
      const file = f.name.replace(/^.*?\/(web|testbed)\//, '$1/');
      for (const a of f.assertionResults ?? []) if (a.duration != null) cases.push([`${file}: ${a.fullName}`, a.duration / 1000]);
    }
  } else if (layer === 'e2e') {
    const walk = (suite, path) => {
      for (const spec of suite.specs ?? []) {
        const ms = Math.max(0, ...(spec.tests ?? []).flatMap((t) => (t.results ?? []).map((r) => r.duration ?? 0)));
        cases.push([`${spec.file}: ${[...path, spec.title].join(' › ')}`, ms / 1000]);
      }
      for (const child of suite.suites ?? []) walk(child, child.title && !child.title.endsWith('.ts') ? [...path, child.title] : path);
    };
    for (const s of json('reports/playwright.json')?.suites ?? []) walk(s, []);
  } else if (layer === 'ctest') {
    for (const m of log.matchAll(/Test +#\d+: (\S+) [.* ]+(?:Passed|\*\*\*\w+|Failed)[^\n]*?([\d.]+) sec/g)) cases.push([m[1], +m[2]]);
  } else if (layer === 'node') {
    for (const m of log.matchAll(/^\s*[✔✖] (.+?) \(([\d.]+)ms\)$/gm)) cases.push([m[1], +m[2] / 1000]);
  } else if (layer === 'shell-e2e') {
    for (const m of log.matchAll(/^section (.+?): (\d+) s$/gm)) cases.push([`section ${m[1]}`, +m[2]]);
  }
  return cases.sort((a, b) => b[1] - a[1]).slice(0, 5);
}

let passed = 0, failed = 0, skipped = 0;
const problems = [];
for (const layer of layers) {
  const log = read(`reports/${layer}.log`) ?? '';
  const rc = Number((read(`reports/${layer}.rc`) ?? '1').trim());
  const r = parsers[layer](log);
  if (!r) { failed += 1; problems.push(`${layer}: no result (exit ${rc})`); continue; }
  passed += r.passed; failed += r.failed; skipped += r.skipped;
  if (r.passed + r.failed === 0) { failed += 1; problems.push(`${layer}: ran no test`); }
  else if (rc !== 0 && r.failed === 0) {
    failed += 1; problems.push(`${layer}: exit ${rc} with no failed test`);
    if (layer === 'web' || layer === 'testbed') for (const line of unhandled(log)) problems.push(`  ${line}`);
  }
  const seconds = read(`reports/${layer}.seconds`)?.trim();
  console.log(`layer ${layer}: ${r.passed} passed, ${r.failed} failed${r.skipped ? `, ${r.skipped} skipped` : ''}${seconds ? ` in ${seconds} s` : ''}`);
  for (const [name, sec] of slowest(layer, log)) console.log(`  slow: ${sec.toFixed(1)} s ${name.slice(0, 200)}`);
  if (r.failed > 0) for (const name of failedNames(layer, log).slice(0, 20)) console.log(`  failed: ${name}`);
  if (layer === 'e2e') for (const name of e2eNames('flaky').slice(0, 20)) console.log(`  flaky (passed on its retry): ${name}`);
}
for (const p of problems) console.log(`problem: ${p}`);
if (process.env.QUARVEL_RUN_SECONDS) console.log(`the run took ${process.env.QUARVEL_RUN_SECONDS} s`);
console.log(`${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ''));
process.exit(failed > 0 || passed === 0 ? 1 : 0);
