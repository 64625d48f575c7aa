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
    // ES modules, loaded as they are by the web view and by Node's tests.
    files: ['coach/**/*.js', 'view/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...shared, globalThis: 'readonly' } }
  },
  {
    files: ['view/**/*.js'],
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
