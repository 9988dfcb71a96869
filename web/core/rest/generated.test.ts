import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { TARGETS, generate, generateTarget, outputPath } from './gen/generate.mjs';

const core = TARGETS[0];

describe('generated clients', () => {
  it.each(TARGETS.filter((t) => existsSync(join(outputPath(t, ''), '..', 'gen'))).map((t) => [t.dir, t]))(
    '%s matches the output of the generator (run node web/core/rest/gen/generate.mjs)',
    (_dir, target) => {
      for (const [file, content] of Object.entries(generateTarget(target))) {
        expect(readFileSync(outputPath(target, file), 'utf8'), file).toBe(content);
      }
    },
  );

  it.each([
    ['an unknown record', '{"groups":[]}', 'A = b [Missing]', /unknown record Missing/],
    ['an unreadable field', '{"groups":[]}', 'A = b c d', /not a record name/],
    [
      'an unknown result',
      '{"groups":[{"name":"g","className":"G","operations":[{"name":"o","method":"GET","path":"/","result":"Nope"}]}]}',
      'A = a:number',
      /unknown result record Nope/,
    ],
    [
      'a required token parameter',
      '{"groups":[{"name":"g","className":"G","operations":[{"name":"o","method":"GET","path":"/","query":["*auth"],"result":"A"}]}]}',
      'A = a:number',
      /required token parameter/,
    ],
  ])('refuses a description with %s', (_label, catalogText, recordsText, message) => {
    expect(() => generate(core, catalogText, recordsText)).toThrow(message);
  });
});
