// The page's side of protocol.json: the table holds together, the coach posts
// only what it describes, and the TAVIK object answers every call in it. The
// host's side reads the same table in tests/unit/page_protocol_test.cpp.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { table, TYPES, problems, messageProblems } from './protocol.mjs';
import { fakeHost, sample, youtube, hq, time, MIN } from './helpers.mjs';

function descriptorProblems(d, where) {
  const out = TYPES.includes(d.type) ? [] : [`${where}: unknown type ${d.type}`];
  if (d.items) out.push(...descriptorProblems(d.items, where + '[]'));
  for (const [k, m] of Object.entries(d.members || {})) out.push(...fieldProblems(m, `${where}.${k}`));
  return out;
}

// A field is required or has a default that it would itself accept.
function fieldProblems(f, where) {
  const out = descriptorProblems(f, where);
  if (typeof f.required !== 'boolean') out.push(`${where}: says neither required nor optional`);
  if (f.required === ('default' in f)) out.push(`${where}: ${f.required ? 'required with' : 'optional without'} a default`);
  if ('default' in f) out.push(...problems(f.default, f, where + ' default'));
  return out;
}

test('the table holds together', async (t) => {
  await t.test('message fields are typed, required or defaulted, and shown whole in each example', () => {
    const found = [];
    for (const [type, row] of Object.entries(table.messages)) {
      for (const [name, f] of Object.entries(row.fields)) found.push(...fieldProblems(f, `${type}.${name}`));
      found.push(...messageProblems(row.example));
      if (row.example.t !== type) found.push(`${type}: its example is a ${row.example.t}`);
      for (const name of Object.keys(row.fields)) if (!(name in row.example)) found.push(`${type}: its example leaves out ${name}`);
    }
    assert.deepEqual(found, []);
  });

  await t.test('every call example passes one value per argument, of its type', () => {
    const found = [];
    for (const [name, call] of Object.entries(table.calls)) {
      for (const [i, a] of call.args.entries()) found.push(...descriptorProblems(a, `${name} argument ${i}`));
      for (const args of call.examples) {
        if (args.length !== call.args.length) found.push(`${name}: an example with ${args.length} arguments`);
        call.args.forEach((a, i) => found.push(...problems(args[i], a, `${name}(${a.name})`)));
      }
    }
    for (const [name, g] of Object.entries(table.boot)) found.push(...descriptorProblems(g, name));
    assert.deepEqual(found, []);
  });

  await t.test('PROTOCOL.md names every message, call and boot global', () => {
    const prose = readFileSync(new URL('../PROTOCOL.md', import.meta.url), 'utf8');
    const names = [...Object.keys(table.messages).map((t) => `"${t}"`), ...Object.keys(table.calls), ...Object.keys(table.boot)];
    assert.deepEqual(names.filter((n) => !prose.includes('`' + n + '`')), []);
  });
});

test('every message the coach posts is one the table describes', () => {
  const host = fakeHost({ hq, time, dnd: { available: true, how: 'gnome' } });
  const c = host.coach;
  c.start();
  c.reportRest();
  c.away();
  c.dismissWelcome('rules');
  c.closeCard();
  c.nextChange(host.now);
  c.reportRest();
  c.away();
  c.toggleCorner();
  c.startSession();
  c.setDraft({ taskId: 't1', project: 'web', mins: 25 });
  c.beginFromDraft();
  c.hotkey('block');
  // Four minutes at a distraction climb the whole ladder: bubble, speech, flash, whack.
  for (let i = 0; i < 4; i++) { c.activity(youtube()); host.advance(MIN); }
  c.activity(sample({ scrollStreak: 3, idle: 1 }));
  c.taskDone();
  c.copySummary();
  c.openLink('https://example.org/a');
  c.openTidy();
  c.files({ kind: 'plan', total: 0, moves: [], left: {} });
  c.runTidy();
  c.files({ kind: 'run', moved: [], failed: [], left: {}, report: '/w/r.md', reportPath: '/w/r.md' });
  c.openReport('/w/r.md');
  c.undoTidy();
  c.teaBreak();
  host.advance(5 * MIN);
  // A block run to its end: its notification, Do Not Disturb, and the break screen it starts.
  c.setRules({ breakScreen: true });
  c.setDraft({ taskId: 't1', project: 'web', mins: 5 });
  c.beginFromDraft();
  c.hotkey('block');
  host.advance(5 * MIN);
  c.notificationAction({ id: 'block-end', action: 'extend' });
  c.endSession();
  c.previewDojo();
  c.endPreview();
  host.flushSaves();

  assert.deepEqual(host.sent.flatMap(messageProblems), []);
  // "hits" comes from the view and is checked where the real page runs, in page.test.mjs.
  const sent = new Set(host.types());
  assert.deepEqual(Object.keys(table.messages).filter((t) => !sent.has(t)), ['hits']);
});

test('the page\'s TAVIK object answers every call the host makes', () => {
  const names = Object.keys(table.calls).map((n) => n.replace(/^TAVIK\./, ''));
  assert.deepEqual(Object.keys(fakeHost().coach.bridge()).sort(), names.slice().sort());
  const snapshot = (host) => JSON.stringify([host.coach.view, host.coach.state, host.coach.digest, host.coach.projects, host.coach.lastSample, host.coach.clock, host.sent]);
  const logged = [];
  const err = console.error;
  console.error = (e) => logged.push(String(e));
  try {
    for (const [name, call] of Object.entries(table.calls)) {
      for (const args of call.examples) {
        const host = fakeHost({ boot: { v: 1, welcomed: true }, time });
        host.coach.start();
        const before = snapshot(host);
        host.coach.bridge()[name.replace(/^TAVIK\./, '')](...args);
        assert.notEqual(snapshot(host), before, `${name}(${JSON.stringify(args)}) changed nothing`);
      }
    }
  } finally { console.error = err; }
  assert.deepEqual(logged, []);
});
