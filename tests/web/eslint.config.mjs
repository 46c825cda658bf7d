// eslint over the pages' scripts (src/web/assets, and web/program's page of the
// program itself): plain browser scripts, not
// modules, each one function round its code ('use strict' inside it); eslint's
// recommended rules. Run from the source folder, as ctest's web.lint.eslint
// runs it; the rules' packages come from build/web-tools (scripts/setup-web.sh).
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tools = process.env.BREVINOR_WEB_TOOLS || path.join(here, '..', '..', 'build', 'web-tools');
const require = createRequire(path.join(tools, 'package.json'));
const js = require('@eslint/js');
const globals = require('globals');

export default [
    js.configs.recommended,
    {
        files: ['src/web/assets/**/*.js'],
        languageOptions: {
            ecmaVersion: 2020,
            sourceType: 'script',
            // module: where node's test runner loads a script for its helpers.
            globals: { ...globals.browser, module: 'readonly' },
        },
        linterOptions: { reportUnusedDisableDirectives: 'error' },
        rules: {
            // A catch that keeps what the browser did names what it caught.
            'no-unused-vars': ['error', { caughtErrors: 'none' }],
        },
    },
    {
        // The program's page: its one global is Module, which Emscripten's
        // brevinor.js (loaded after it) reads.
        files: ['web/program/**/*.js'],
        languageOptions: { ecmaVersion: 2020, sourceType: 'script', globals: globals.browser },
        linterOptions: { reportUnusedDisableDirectives: 'error' },
        rules: { 'no-unused-vars': ['error', { caughtErrors: 'none', varsIgnorePattern: '^Module$' }] },
    },
];
