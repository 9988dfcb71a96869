// Lint rules for web/ and testbed/: only rules that catch faults. Layout and wording are the
// formatter's business, so no stylistic rule is enabled here.
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { defineConfig } from 'eslint/config';

const root = fileURLToPath(new URL('../..', import.meta.url));

/** The files linted with type information, and the tsconfig projects that hold them. */
export const typedFiles = ['web/**/*.{ts,tsx,mts}', 'testbed/**/*.{ts,mts}'];
export const projects = { webApp: 'web/tsconfig.app.json', webNode: 'web/tsconfig.node.json', testbed: 'testbed/tsconfig.json' };

/** Type-aware rules about promises: a forgotten await or a promise where none belongs is a fault. */
const promiseRules = {
  '@typescript-eslint/no-floating-promises': 'error',
  '@typescript-eslint/no-misused-promises': 'error',
  '@typescript-eslint/await-thenable': 'error',
};

// The page's layers above the core, bottom to top: ui (the kit), services (what features share), the
// features, app. A file imports from its own layer or below, and reaches another feature only
// through that feature's entry (<feature>/index.ts; app's lazy import() of a page module is not an
// import this rule reads); tests and their helpers may reach anywhere. A relative import reaches
// web/ with one "../" per folder the file sits in, so each depth gets its block.
// (core/layering.test.ts checks the same over resolved paths, and more.)
const FEATURES = ['trade', 'wallet', 'strategies', 'portfolio', 'pools', 'binary-options', 'markets', 'social', 'guilds', 'assistant', 'explorer', 'content'];
const ABOVE = { ui: ['services', ...FEATURES, 'app'], services: [...FEATURES, 'app'], ...Object.fromEntries(FEATURES.map((f) => [f, ['app']])), app: [] };
const layerBlocks = Object.entries(ABOVE).flatMap(([folder, above]) =>
  [1, 2, 3, 4, 5, 6].map((depth) => {
    const others = FEATURES.filter((f) => f !== folder && !above.includes(f));
    const patterns = [
      ...(above.length > 0 ? [{ regex: `^(\\.\\./){${depth}}(${above.join('|')})(/|$)`, message: `web/${folder} never imports a layer above it (${above.join(', ')}).` }] : []),
      ...(others.length > 0 ? [{ regex: `^(\\.\\./){${depth}}(${others.join('|')})/.`, message: 'another feature is imported through its entry (<feature>/index.ts), never a path inside it.' }] : []),
    ];
    return {
      basePath: root,
      files: [`web/${folder}/${'*/'.repeat(depth - 1)}*.{ts,tsx,mts}`],
      ignores: ['web/**/*.test.{ts,tsx}', 'web/**/testing/**'],
      rules: { 'no-restricted-imports': ['error', { patterns }] },
    };
  }),
);

export default defineConfig(
  {
    basePath: root,
    ignores: [
      '**/node_modules/**',
      '**/dist/**',
      // the browser checks' prebuilt harness pages (build output)
      'web/harness-dist/**',
      'web/public/**',
      'web/test-results/**',
      'web/playwright-report/**',
      '**/*.gen.ts',
    ],
  },
  {
    basePath: root,
    files: ['web/**/*.{ts,tsx,mts,mjs}', 'testbed/**/*.{ts,mts,mjs}'],
    extends: [js.configs.recommended, tseslint.configs.recommended],
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // typing choices, not faults: `any` at a wire boundary and `let` where `const` would do
      '@typescript-eslint/no-explicit-any': 'off',
      'prefer-const': 'off',
      // an unused name is often a half-finished change; a leading underscore marks a deliberate one
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' },
      ],
    },
  },
  {
    basePath: root,
    files: typedFiles,
    languageOptions: {
      // the projects that `tsc -b` checks; a file is read with the first one that holds it
      parserOptions: { project: Object.values(projects), tsconfigRootDir: root },
    },
    rules: promiseRules,
  },
  {
    basePath: root,
    files: ['web/**/*.{mjs,js}', 'testbed/**/*.{mjs,js}'],
    languageOptions: { globals: globals.node },
  },
  {
    basePath: root,
    files: ['web/**/*.{ts,tsx}'],
    ignores: ['web/e2e/**', 'web/playwright.config.ts'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // the core is the layer below the page: it never reaches up into web/app or into a React view
    basePath: root,
    files: ['web/core/**/*.{ts,tsx,mts}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            { regex: '(^|/)app(/|$)', message: 'web/core never imports the page (web/app).' },
            { regex: '\\.tsx$', message: 'web/core never imports a React view.' },
          ],
        },
      ],
    },
  },
  ...layerBlocks,
);
