// Lint for the coach page: `npx eslint .` from this folder.
import js from '@eslint/js';

const shared = { console: 'readonly', setTimeout: 'readonly', clearTimeout: 'readonly', setInterval: 'readonly' };

// The view may read the coach's fields but changes them only through the
// coach's methods, so that every change is saved and redrawn the same way.
const coachWrite = 'The view changes the coach only through its methods.';
const writesIntoCoach = ['AssignmentExpression > MemberExpression.left', 'UpdateExpression > MemberExpression.argument',
  'UnaryExpression[operator="delete"] > MemberExpression.argument']
  .map((at) => ({ selector: `${at}:matches([object.name="coach"], :has(MemberExpression[object.name="coach"]))`, message: coachWrite }));

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    rules: {
      eqeqeq: ['error', 'always'],
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }]
    }
  },
  {
    // Classic scripts: one file per module, attached to window.Ostrel in the
    // panel and loaded as CommonJS under Node.
    files: ['coach/**/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: { ...shared, module: 'readonly', require: 'readonly' }
    }
  },
  {
    files: ['coach/ui.js'],
    rules: { 'no-restricted-syntax': ['error', ...writesIntoCoach] }
  },
  {
    files: ['**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...shared, process: 'readonly', URL: 'readonly' }
    }
  }
];
