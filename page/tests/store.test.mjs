import test from 'node:test';
import assert from 'node:assert/strict';
import { load, T0, MIN } from './helpers.mjs';

const S = load('store');
const R = load('rules');

test('a damaged save loses only what is damaged', () => {
  const s = S.restore({
    v: 1, corner: 'left', rules: { sites: ['a.com'], idleLimit: 'x' },
    prefs: { mins: 9000, project: 5, scopes: ['desktop', 7, 'claude'] },
    blocks: [{ s: T0, e: T0 + 25 * MIN, p: 'web', focused: 25 * MIN, completed: true }, { s: 'bad' }, null],
    carry: { focused: 3, blocks: -1, projects: { web: 5, bad: 'x' }, days: [] },
    session: { since: T0, task: { title: 'Essay', id: 't9', hq: true }, block: { phase: 'run', s: T0, planned: 25 * MIN, esc: 'x' } },
    doneIds: ['t1', 2], welcomed: 'yes'
  });
  assert.equal(s.corner, 'br');
  assert.deepEqual(s.rules.sites, ['a.com']);
  assert.equal(s.rules.idleLimit, R.DEFAULTS.idleLimit);
  assert.equal(s.prefs.mins, 240);
  assert.equal(s.prefs.project, '');
  assert.deepEqual(s.prefs.scopes, ['desktop', 'workspace']);  // an earlier save's name for the workspace
  assert.equal(s.blocks.length, 1);
  assert.deepEqual(s.carry, { focused: 3, blocks: 0, projects: { web: 5 }, days: {} });
  assert.equal(s.session.block.phase, 'run');
  assert.equal(s.session.block.pausedSince, null);
  assert.deepEqual(s.session.task, { id: 't9', title: 'Essay', hq: true });
  assert.deepEqual(s.doneIds, ['t1']);
  assert.equal(s.welcomed, false);
});

test('blocks and sessions that cannot be resumed are dropped', () => {
  const bad = [{ phase: 'later', s: T0, planned: MIN }, { phase: 'run', s: T0, planned: 0 }, { phase: 'run', planned: MIN }];
  for (const block of bad) assert.equal(S.restore({ session: { since: T0, block } }).session.block, null);
  assert.equal(S.restore({ session: { block: {} } }).session, null);
  for (const junk of [undefined, null, '', '[]', '{bad json', 7]) assert.deepEqual(S.restore(junk), S.defaults());
  assert.equal(S.restore('{"corner":"bl"}').corner, 'bl');
});

test('a long history is folded on load', () => {
  const blocks = Array.from({ length: S.KEEP_BLOCKS + 50 }, (_, i) => ({ s: T0 + i * MIN, e: T0 + i * MIN + MIN, p: 'w', focused: MIN, completed: true }));
  const s = S.restore({ blocks });
  assert.equal(s.blocks.length, S.KEEP_BLOCKS);
  assert.equal(s.carry.blocks, 50);
  assert.equal(s.carry.focused, 50 * MIN);
});

test('saves are debounced and identical states are not sent twice', () => {
  const sent = [], timers = [];
  const saver = new S.Saver((m) => sent.push(m), { delay: 500, setTimeout: (fn) => { timers.push(fn); return timers.length; }, clearTimeout: () => {} });
  const state = { a: 1 };
  saver.schedule(state);
  state.a = 2;
  saver.schedule(state);
  assert.equal(timers.length, 1);
  assert.equal(sent.length, 0);
  timers.shift()();
  assert.deepEqual(sent, [{ t: 'save', state: { a: 2 } }]);
  // The message carries a copy: later changes do not leak into it.
  state.a = 3;
  assert.equal(sent[0].state.a, 2);
  saver.schedule({ a: 2 });
  timers.shift()();
  assert.equal(sent.length, 1);
  saver.flush({ a: 4 });
  assert.deepEqual(sent[1], { t: 'save', state: { a: 4 } });
});
