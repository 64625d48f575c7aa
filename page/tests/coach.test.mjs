import test from 'node:test';
import assert from 'node:assert/strict';
import { fakeHost, reload, running, sample, youtube, hq, time, load, MIN, T0 } from './helpers.mjs';
import { table } from './protocol.mjs';

test('a block runs from the dojo to the time log', async (t) => {
  await t.test('beginning takes over the screen and arms the strike', () => {
    const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start();
    host.clear();
    c.startSession();
    assert.deepEqual(host.of('session'), [{ t: 'session', on: true }]);
    c.setDraft({ taskId: 't1', project: 'web', mins: 50 });
    assert.equal(c.beginFromDraft(), true);
    assert.deepEqual(host.last('takeover'), { t: 'takeover', on: true, hide: false });
    assert.deepEqual(host.last('strike'), { t: 'strike', on: true });
    assert.equal(c.view.mode, 'dojo');
    // The clock has not started: the dojo is not focus time.
    host.advance(30000);
    assert.equal(c.blockInfo().focused, 0);
  });

  await t.test('the strike starts the clock and gives the screen back', () => {
    const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession(); c.setDraft({ taskId: 't1', project: 'web' }); c.beginFromDraft();
    host.advance(20000);
    host.clear();
    c.hotkey('block');
    assert.deepEqual(host.sent.filter((m) => m.t !== 'save'), [{ t: 'strike', on: false }, { t: 'takeover', on: false }]);
    assert.equal(c.view.mode, 'normal');
    const startedAt = host.now;
    // A second press is not a second strike: it only opens the block card.
    host.clear();
    c.hotkey('block');
    assert.equal(host.of('takeover').length, 0);
    assert.equal(c.view.card, 'block');
    assert.equal(c.state.session.block.s, startedAt);
  });

  await t.test('the end posts one timelog entry with the task as note', () => {
    const host = running({ mins: 25 });
    const c = host.coach;
    const s = c.state.session.block.s;
    host.advance(25 * MIN - 1000);
    assert.equal(host.of('timelog').length, 0);
    host.advance(1000);
    assert.deepEqual(host.of('timelog'), [{ t: 'timelog', entry: { p: 'web', s, e: s + 25 * MIN, note: 'Ship the pricing page' } }]);
    assert.equal(c.view.card, 'done');
    assert.equal(c.state.blocks.length, 1);
    assert.equal(c.state.blocks[0].completed, true);
    host.advance(10 * 1000);
    assert.equal(host.of('timelog').length, 1);
    assert.equal(c.state.session.count, 1);
  });

  await t.test('no project means the block counts on the path but is not logged', () => {
    const host = running({ project: '' });
    host.advance(25 * MIN);
    assert.equal(host.of('timelog').length, 0);
    assert.equal(host.coach.state.blocks.length, 1);
  });

  await t.test('a block needs a task', () => {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession(); host.clear();
    c.hotkey('block');
    assert.equal(host.of('takeover').length, 0);
    assert.match(c.view.error, /task/);
    c.setDraft({ text: '  Write the essay ' });
    c.hotkey('block');
    assert.equal(c.view.mode, 'dojo');
    assert.deepEqual(c.state.session.task, { id: '', title: 'Write the essay', hq: false });
  });

  await t.test('"Not now" in the dojo gives the screen back without a block', () => {
    const host = fakeHost({ hq, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession(); c.beginFromDraft(); host.clear();
    c.cancelDojo();
    assert.deepEqual(host.of('takeover'), [{ t: 'takeover', on: false }]);
    assert.deepEqual(host.of('strike'), [{ t: 'strike', on: false }]);
    assert.equal(c.block(), null);
    assert.equal(c.view.card, 'setup');
  });
});

test('the dojo hides the application in front only when it breaks a house rule', () => {
  const cases = [
    ['no sample yet', null, false],
    ['the user\'s own editor', sample(), false],
    ['a distracting site', youtube(), true],
    ['a distracting application', sample({ app: 'Discord', appId: 'com.discordapp.Discord' }), true],
    ['a browser on a work page', youtube({ url: 'https://docs.example.org/', title: 'Docs' }), false]
  ];
  for (const [name, front, hide] of cases) {
    const host = fakeHost({ hq, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession();
    if (front) c.activity(front);
    c.beginFromDraft();
    assert.deepEqual(host.last('takeover'), { t: 'takeover', on: true, hide }, name);
  }
});

test('a paused block stops its clock until resumed', async (t) => {
  await t.test('pause and resume leave the paused time out of the block and the log', () => {
    const host = running({ mins: 25 });
    const c = host.coach;
    const s = c.state.session.block.s;
    host.advance(5 * MIN);
    assert.equal(c.pauseBlock(), true);
    assert.equal(c.blockInfo().held, true);
    // Away and back, busy and idle: only Resume ends a pause the user asked for.
    host.advance(20 * MIN);
    c.activity(sample({ idle: 3600 }));
    c.activity(youtube());
    assert.equal(c.blockInfo().focused, 5 * MIN);
    assert.equal(c.state.session.block.nudges, 0, 'nudged while paused');
    assert.equal(c.resumeBlock(), true);
    assert.equal(c.blockInfo().paused, false);
    host.work(20 * MIN - 1000);
    assert.equal(host.of('timelog').length, 0);
    host.work(1000);
    const end = s + 45 * MIN;
    assert.deepEqual(host.last('timelog').entry, { p: 'web', s: end - 25 * MIN, e: end, note: 'Ship the pricing page' });
    assert.equal(c.state.blocks[0].focused, 25 * MIN);
  });

  await t.test('a block ended while paused is logged up to the pause', () => {
    const host = running({ mins: 25 });
    const c = host.coach;
    const s = c.state.session.block.s;
    host.advance(10 * MIN);
    c.pauseBlock();
    host.advance(30 * MIN);
    c.endSession();
    assert.deepEqual(host.last('timelog').entry, { p: 'web', s, e: s + 10 * MIN, note: 'Ship the pricing page' });
    assert.equal(c.state.blocks[0].focused, 10 * MIN);
  });

  await t.test('a block mostly paused holds too little work to log, and its card says so', () => {
    for (const [worked, logged] of [[40000, false], [MIN, true]]) {
      const host = running({ mins: 25 });
      const c = host.coach;
      host.advance(worked);
      c.pauseBlock();
      host.advance(10 * MIN);
      c.endSession();
      assert.equal(host.of('timelog').length, logged ? 1 : 0, `${worked} ms worked`);
      assert.equal(c.view.lastLogged, logged, `${worked} ms worked`);
    }
  });

  await t.test('a paused block is still paused after a restart, and resumes where it stopped', () => {
    const a = running({ mins: 25 });
    a.advance(8 * MIN);
    a.coach.pauseBlock();
    a.advance(2 * MIN);
    const b = fakeHost({ boot: JSON.stringify(a.savedState()), hq, time, t0: a.now + 60 * MIN });
    b.coach.start();
    assert.equal(b.coach.blockInfo().held, true);
    assert.equal(b.coach.blockInfo().remaining, 17 * MIN);
    b.advance(30 * MIN);
    assert.equal(b.of('timelog').length, 0, 'a paused block ran out');
    b.coach.resumeBlock();
    b.advance(17 * MIN);
    assert.equal(b.of('timelog').length, 1);
    assert.equal(b.coach.view.card, 'done');
  });

  await t.test('pause, resume and +5 min do nothing outside a running block', () => {
    const host = fakeHost({ hq, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession();
    assert.deepEqual([c.pauseBlock(), c.resumeBlock(), c.extendBlock()], [false, false, false]);
    c.beginFromDraft();
    assert.deepEqual([c.pauseBlock(), c.resumeBlock(), c.extendBlock()], [false, false, false], 'in the dojo');
  });
});

test('+5 min lengthens the running block, up to four hours', () => {
  const host = running({ mins: 25 });
  const c = host.coach;
  host.advance(24 * MIN);
  assert.equal(c.extendBlock(), true);
  assert.equal(c.blockInfo().remaining, 6 * MIN);
  host.advance(6 * MIN);
  assert.equal(c.state.blocks[0].planned, 30 * MIN);
  const long = running({ mins: 90 });
  const n = [];
  for (let i = 0; i < 40; i++) n.push(long.coach.extendBlock());
  assert.equal(n.filter(Boolean).length, 30);
  assert.equal(long.coach.blockInfo().planned, 240 * MIN);
});

test('the end of a block is marked by a chime, a flash and speech, each a house rule', () => {
  const cases = [
    ['all on', {}, 1, 1, 1],
    ['chime off', { chime: false }, 0, 1, 1],
    ['flash and speech off', { flash: false, speak: false }, 1, 0, 0]
  ];
  for (const [name, rules, chimes, flashes, speaks] of cases) {
    const host = running({ mins: 25 });
    host.coach.setRules(rules);
    host.clear();
    host.advance(25 * MIN);
    assert.equal(host.chimes.length, chimes, name);
    assert.equal(host.of('flash').length, flashes, name);
    assert.equal(host.of('speak').length, speaks, name);
  }
  // An early end is the user's own doing: nothing to announce.
  const early = running({ mins: 25 });
  early.advance(3 * MIN);
  early.coach.endSession();
  assert.deepEqual([early.chimes.length, early.of('flash').length], [0, 0]);
});

test('idle beyond the limit pauses the block clock', () => {
  const host = running({ mins: 25 });
  const c = host.coach;
  const s = c.state.session.block.s;
  const limit = c.state.rules.idleLimit;
  host.advance(5 * MIN);
  // Noticed 30 s after the limit was passed: the pause starts at the limit.
  c.activity(sample({ idle: limit + 30 }));
  assert.equal(c.blockInfo().paused, true);
  assert.equal(c.blockInfo().focused, 5 * MIN - 30000);
  host.advance(10 * MIN);
  assert.equal(c.blockInfo().focused, 5 * MIN - 30000);
  // The user touched the keyboard 2 s before this sample.
  c.activity(sample({ idle: 2 }));
  assert.equal(c.blockInfo().paused, false);
  assert.equal(c.blockInfo().focused, 5 * MIN - 30000 + 2000);
  const paused = 10 * MIN + 30000 - 2000;
  host.work(25 * MIN);
  assert.equal(host.last('timelog').entry.e, s + 25 * MIN + paused);
});

// A resting user changes nothing the host sends, so no sample comes: the
// rest counts on from the last one, and the clock stops when it passes the limit.
test('the rest goes on counting between samples', () => {
  const host = running({ mins: 25 });
  const c = host.coach;
  const limit = c.state.rules.idleLimit;
  host.work(MIN);
  c.activity(sample({ idle: 10 }));
  host.advance((limit - 10) * 1000 - 1000);
  assert.equal(c.blockInfo().paused, false, 'paused before the limit');
  host.advance(1000);
  assert.equal(c.blockInfo().paused, true);
  assert.equal(c.state.session.block.pausedSince, host.mono);
  host.advance(5 * MIN);
  c.activity(sample({ idle: 0 }));
  assert.equal(c.blockInfo().paused, false);
  assert.equal(c.blockInfo().focused, MIN + (limit - 10) * 1000);
});

test('coaching escalates one step a minute, never while idle', async (t) => {
  await t.test('bubble, speech, flash, whack', () => {
    const host = running();
    const c = host.coach;
    const steps = [];
    for (let i = 0; i < 4 * 60; i++) {
      host.clear();
      c.activity(youtube());
      if (host.of('speak').length) steps.push('speak');
      if (host.of('flash').length) steps.push('flash');
      if (host.of('whack').length) { steps.push('whack'); c.whackDone(); }
      if (c.view.bubble && c.view.bubble.tone === 'nudge' && !steps.includes('bubble')) steps.push('bubble');
      host.advance(1000, { tick: false });
    }
    assert.deepEqual(steps, ['bubble', 'speak', 'flash', 'whack']);
    assert.equal(c.state.session.block.nudges, 4);
  });

  await t.test('a step due while a card is open waits until it closes', () => {
    const host = running();
    const c = host.coach;
    c.activity(youtube());
    c.openCard('block');
    host.clear();
    for (let i = 0; i < 3 * 60; i++) { c.activity(youtube()); host.advance(1000); }
    assert.deepEqual(host.of('speak').concat(host.of('flash'), host.of('whack')), [], 'a step over the open card');
    assert.equal(c.state.session.block.nudges, 1);
    c.closeCard();
    assert.equal(host.of('speak').length, 1, 'the step held back comes as the card closes');
    assert.equal(c.state.session.block.nudges, 2);
  });

  // The pointer on the panel or the keyboard in it is the user with the
  // coach: no step fires over them, and the one due comes as they leave.
  await t.test('a step due while the user is in the panel waits until they leave it', () => {
    for (const [how, at, away] of [
      ['the pointer', { pointer: true, keyboard: false }, { pointer: false, keyboard: false }],
      ['the keyboard', { pointer: false, keyboard: true }, { pointer: false, keyboard: false }],
      ['both, the pointer leaving last', { pointer: true, keyboard: true }, { pointer: true, keyboard: false }]]) {
      const host = running();
      const c = host.coach;
      c.activity(youtube());
      c.inPanel(at);
      host.clear();
      for (let i = 0; i < 3 * 60; i++) { c.activity(youtube()); host.advance(1000); }
      assert.deepEqual(host.types().filter((t) => ['speak', 'flash', 'whack'].includes(t)), [], `a step with ${how} in the panel`);
      c.inPanel(away);
      if (away.pointer) {
        assert.equal(host.of('speak').length, 0, `a step while the pointer is still there (${how})`);
        c.inPanel({ pointer: false, keyboard: false });
      }
      assert.equal(host.of('speak').length, 1, `the step held back comes as the user leaves (${how})`);
      assert.equal(c.state.session.block.nudges, 2);
    }
  });

  await t.test('a whack never starts while the pointer is on the panel', () => {
    const host = running();
    const c = host.coach;
    // Three steps climbed; the fourth is the whack.
    for (let i = 0; i < 2 * 60 + 1; i++) { c.activity(youtube()); host.advance(1000); }
    assert.equal(c.state.session.block.nudges, 3);
    c.inPanel({ pointer: true, keyboard: false });
    host.clear();
    for (let i = 0; i < 2 * 60; i++) { c.activity(youtube()); host.advance(1000); }
    assert.equal(c.view.mode, 'normal');
    assert.deepEqual(host.of('whack'), []);
    c.inPanel({ pointer: false, keyboard: false });
    assert.deepEqual(host.of('whack'), [{ t: 'whack', on: true }]);
  });

  await t.test('the spoken line names the distraction and the task', () => {
    const host = running();
    const c = host.coach;
    c.activity(youtube());
    host.advance(61000, { tick: false });
    c.activity(youtube());
    const said = host.last('speak').text;
    assert.match(said, /youtube\.com/);
    assert.match(said, /Ship the pricing page/);
  });

  await t.test('a distraction that stays in front without a new sample still climbs the ladder', () => {
    const host = running();
    const c = host.coach;
    c.activity(youtube());
    assert.equal(c.view.bubble.tone, 'nudge');
    host.advance(60000);
    assert.equal(host.of('speak').length, 1);
  });

  await t.test('an idle user at a distraction is left alone', () => {
    const host = running();
    const c = host.coach;
    for (let i = 0; i < 300; i++) { c.activity(youtube({ idle: c.state.rules.idleLimit + i })); host.advance(1000, { tick: false }); }
    assert.equal(c.state.session.block.nudges, 0);
    assert.deepEqual(host.of('speak').concat(host.of('flash'), host.of('whack')), []);
  });

  await t.test('whack ends by itself if the animation never reports back', () => {
    const host = running();
    const c = host.coach;
    c.state.rules = { ...c.state.rules, speak: false, flash: false };
    c.activity(youtube());
    host.advance(61000, { tick: false });
    c.activity(youtube());
    assert.deepEqual(host.last('whack'), { t: 'whack', on: true });
    host.advance(8000);
    assert.deepEqual(host.last('whack'), { t: 'whack', on: false });
    assert.equal(c.view.mode, 'normal');
  });

  await t.test('outside a block activity is only remembered', () => {
    const host = fakeHost();
    host.coach.start(); host.clear();
    for (let i = 0; i < 200; i++) { host.coach.activity(youtube()); host.advance(1000, { tick: false }); }
    assert.deepEqual(host.types().filter((x) => x !== 'save'), []);
    assert.equal(host.coach.lastSample.url, youtube().url);
  });
});

test('menu commands mid-block', async (t) => {
  await t.test('"done" finishes an HQ task: hqdone, early block logged, task cleared', () => {
    const host = running();
    const c = host.coach;
    const s = c.state.session.block.s;
    host.advance(10 * MIN);
    c.menu('done');
    assert.deepEqual(host.last('hqdone'), { t: 'hqdone', id: 't1', title: 'Ship the pricing page' });
    assert.deepEqual(host.last('timelog').entry, { p: 'web', s, e: s + 10 * MIN, note: 'Ship the pricing page' });
    assert.equal(c.state.blocks[0].completed, false);
    assert.equal(c.state.session.task, null);
    // The dashboard still lists it until it is rewritten; it is not offered again.
    assert.deepEqual(c.taskOptions().map((x) => x.id), ['t2']);
    c.hq(hq);
    assert.deepEqual(c.taskOptions().map((x) => x.id), ['t2']);
    c.hq({ asOf: 1, focus: [], todo: [hq.todo[0]] });
    assert.deepEqual(c.state.doneIds, []);
  });

  await t.test('"done" with a typed task posts nothing to HQ; with no task it only explains', () => {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); host.clear();
    c.menu('done');
    assert.deepEqual(host.types(), []);
    assert.match(c.view.bubble.text, /No task/);
    c.startSession(); c.setDraft({ text: 'Essay' }); c.beginFromDraft(); c.strike();
    c.menu('done');
    assert.equal(host.of('hqdone').length, 0);
  });

  await t.test('"break" ends the block and runs five minutes of tea', () => {
    const host = running();
    const c = host.coach;
    host.advance(30 * 1000);
    c.menu('break');
    // Under a minute: too short for the time log or the path.
    assert.equal(host.of('timelog').length, 0);
    assert.equal(c.state.blocks.length, 0);
    assert.equal(c.view.card, 'break');
    host.advance(5 * MIN - 1000);
    assert.equal(c.view.card, 'break');
    host.advance(1000);
    assert.equal(c.state.session.brk, null);
    assert.equal(c.view.card, 'setup');
    assert.equal(host.of('speak').length, 1, 'the end of the break is said aloud');
  });

  await t.test('"end" logs what was done and turns the session mark off', () => {
    const host = running();
    const c = host.coach;
    host.advance(12 * MIN);
    c.menu('end');
    assert.equal(host.of('timelog').length, 1);
    assert.deepEqual(host.last('session'), { t: 'session', on: false });
    assert.equal(c.state.session, null);
    assert.equal(c.view.card, 'summary');
    assert.equal(c.view.summary.count, 1);
    c.copySummary();
    assert.match(host.last('copy').text, /1 block, 12 min focused/);
  });

  await t.test('"practice" runs a short block that is neither logged nor counted', () => {
    const host = fakeHost({ time, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); host.clear();
    c.menu('practice');
    assert.deepEqual(host.last('takeover'), { t: 'takeover', on: true, hide: false });
    c.hotkey('block');
    host.advance(2 * MIN);
    assert.equal(c.view.card, 'done');
    assert.equal(host.of('timelog').length, 0);
    assert.equal(c.state.blocks.length, 0);
    assert.deepEqual(host.of('session'), [{ t: 'session', on: true }, { t: 'session', on: false }]);
  });

  await t.test('"dojo" previews the takeover for a few seconds without hiding anything', () => {
    const host = fakeHost();
    const c = host.coach;
    c.start(); host.clear();
    c.menu('dojo');
    assert.deepEqual(host.sent, [{ t: 'takeover', on: true, hide: false }]);
    assert.equal(c.view.mode, 'preview');
    host.advance(6000);
    assert.deepEqual(host.last('takeover'), { t: 'takeover', on: false });
    assert.equal(c.view.mode, 'normal');
    assert.equal(host.of('strike').length, 0);
  });
});

test('every menu key does something visible', () => {
  const cases = [
    ['open', (c) => c.view.card === 'home'],
    ['done', (c) => /No task/.test(c.view.bubble.text)],
    ['break', (c) => c.view.card === 'break'],
    ['end', (c) => /No session/.test(c.view.bubble.text)],
    ['hide', (c) => c.view.hidden === true],
    ['practice', (c) => c.view.mode === 'dojo'],
    ['dojo', (c) => c.view.mode === 'preview'],
    ['rules', (c) => c.view.card === 'rules'],
    ['path', (c) => c.view.card === 'path'],
    ['tidy', (c, host) => c.view.card === 'tidy' && host.last('files').op === 'plan']
  ];
  for (const [key, visible] of cases) {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    host.coach.start();
    host.coach.menu(key);
    assert.ok(visible(host.coach, host), key);
  }
  // The views that take typing ask for the keyboard themselves too.
  for (const key of ['open', 'rules', 'path']) {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    host.coach.start(); host.clear();
    host.coach.menu(key);
    assert.ok(host.of('key').length, key);
  }
});

test('a reload resumes from the saved state', async (t) => {
  await t.test('mid-block: the same block goes on and is logged once, with its start', () => {
    const a = running();
    const s = a.coach.state.session.block.s;
    a.advance(10 * MIN);
    const b = reload(a, 5000);
    b.coach.start();
    assert.deepEqual(b.of('takeover'), [{ t: 'takeover', on: false }]);
    assert.deepEqual(b.of('session'), [{ t: 'session', on: true }]);
    assert.equal(b.types().pop(), 'ready');
    assert.equal(b.coach.blockInfo().phase, 'run');
    assert.match(b.coach.view.bubble.text, /continues/);
    b.advance(15 * MIN);
    assert.deepEqual(b.of('timelog').map((m) => m.entry.s), [s]);
  });

  // Hours without the page, or a machine that was off, are not focus: the
  // block waits where it was until input shows the user is back.
  for (const gap of [{ name: 'three hours later', after: 3 * 3600000 },
    { name: 'after the machine was off', after: 10 * MIN, bootId: 'boot-2' }]) {
    await t.test(gap.name + ', the block counts nothing of the time between', () => {
      const a = running();
      a.work(10 * MIN);
      const b = reload(a, gap.after, gap.bootId ? { bootId: gap.bootId } : {});
      const c = b.coach;
      c.start();
      assert.equal(c.blockInfo().focused, 10 * MIN);
      b.advance(20 * MIN);
      assert.deepEqual([c.blockInfo().paused, c.blockInfo().focused, b.of('timelog').length], [true, 10 * MIN, 0]);
      const backAt = b.now;
      b.work(15 * MIN);
      assert.deepEqual(b.last('timelog').entry, { p: 'web', s: backAt - 10 * MIN, e: backAt + 15 * MIN, note: 'Ship the pricing page' });
    });
  }

  await t.test('a block saved by an older page, on the wall clock, ends at its planned time', () => {
    const s = T0 - 3 * 3600000;
    const boot = { v: 1, welcomed: true, session: { since: s, project: 'web', task: { id: '', title: 'Essay', hq: false },
      block: { phase: 'run', s, planned: 25 * MIN, pausedMs: 0, pausedSince: null } } };
    const b = fakeHost({ boot, hq, time });
    b.coach.start();
    assert.equal(b.last('timelog').entry.e, s + 25 * MIN);
    assert.equal(b.coach.view.card, 'done');
    assert.equal(b.of('speak').length, 0, 'old news is not announced aloud');
    assert.deepEqual([b.chimes.length, b.of('flash').length], [0, 0], 'old news rang or flashed');
  });

  await t.test('in the dojo: the takeover and the strike come back', () => {
    const a = fakeHost({ hq, boot: { v: 1, welcomed: true } });
    a.coach.start(); a.coach.startSession(); a.coach.beginFromDraft();
    const b = fakeHost({ boot: a.savedState(), hq });
    b.coach.start();
    assert.equal(b.coach.view.mode, 'dojo');
    assert.deepEqual(b.last('strike'), { t: 'strike', on: true });
    assert.equal(b.last('takeover').on, true);
  });

  await t.test('a fresh start switches off anything a previous page left on', () => {
    const host = fakeHost({ dnd: { available: true, how: 'gnome' } });
    host.coach.start();
    assert.deepEqual(host.sent, [
      { t: 'corner', c: 'br' }, { t: 'session', on: false }, { t: 'whack', on: false },
      { t: 'takeover', on: false }, { t: 'strike', on: false }, { t: 'doNotDisturb', on: false },
      { t: 'breakScreen', on: false }, { t: 'ready' }]);
    assert.equal(host.coach.view.card, 'welcome');
  });
});

test('setup respects HQ and the time log', () => {
  const host = fakeHost({ hq, time: { ...time, running: { p: 'ops', s: T0 - MIN } }, boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start(); c.startSession();
  assert.equal(c.running.name, 'Operations');
  assert.equal(c.view.draft.taskId, 't1');
  // The task's dashboard project "proj-web" is the time log's "web".
  assert.equal(c.view.draft.project, 'web');
  c.setDraft({ taskId: 't2' });
  assert.equal(c.view.draft.project, 'web');
});

test('tidy requests keep the scopes the user looked at', () => {
  const host = fakeHost({ boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.menu('tidy');
  assert.deepEqual(host.last('files'), { t: 'files', op: 'plan', scopes: ['desktop', 'downloads'] });
  c.setScopes(['documents', 'workspace', 'bogus']);
  c.planTidy();
  c.files({ kind: 'plan', total: 0, moves: [], left: {} });
  assert.equal(c.view.tidy.phase, 'plan');
  c.runTidy();
  assert.deepEqual(host.last('files'), { t: 'files', op: 'run', scopes: ['documents', 'workspace'] });
  c.files({ kind: 'run', moved: [], failed: [], left: {}, report: '/w/r.md', reportPath: '/w/r.md' });
  c.openReport(c.view.tidy.result.report);
  assert.deepEqual(host.last('openfile'), { t: 'openfile', path: '/w/r.md' });
  c.undoTidy();
  assert.deepEqual(host.last('files'), { t: 'files', op: 'undo' });
  c.files({});
  assert.equal(c.view.tidy.phase, 'error');
});

test('sweeps: new ones are shown, old ones wait in the tidy view, blocks are not interrupted', () => {
  const rec = { title: 'Monday sweep', items: ['a', 'b'] };
  const quiet = fakeHost({ boot: { v: 1, welcomed: true } });
  quiet.coach.start();
  quiet.coach.sweep(rec, false);
  assert.equal(quiet.coach.view.card, null);
  assert.equal(quiet.coach.view.sweep.data.title, 'Monday sweep');

  const fresh = fakeHost({ boot: { v: 1, welcomed: true } });
  fresh.coach.start();
  fresh.coach.sweep(rec, true);
  assert.equal(fresh.coach.view.card, 'sweep');

  const busy = running();
  busy.coach.sweep(rec, true);
  assert.equal(busy.coach.view.card, null);
  assert.equal(busy.coach.view.sweepUnread, true);
});

test('the corner control moves the tavik and is remembered', () => {
  const host = fakeHost({ boot: { v: 1, welcomed: true } });
  host.coach.start();
  host.coach.toggleCorner();
  assert.deepEqual(host.last('corner'), { t: 'corner', c: 'bl' });
  const again = fakeHost({ boot: host.savedState() });
  again.coach.start();
  assert.deepEqual(again.sent[0], { t: 'corner', c: 'bl' });
});

test('a page going away saves at once what was still waiting for the saver', () => {
  const host = fakeHost({ boot: { v: 1, welcomed: true } });
  host.coach.start();
  host.coach.toggleCorner();
  assert.equal(host.of('save').length, 0);
  host.coach.saveNow();
  assert.equal(host.last('save').state.corner, 'bl');
  host.coach.saveNow();
  host.flushSaves();
  assert.equal(host.of('save').length, 1);
});

test('links open only in the browser, and only web links', () => {
  const host = fakeHost();
  host.coach.openLink('https://example.org/a');
  host.coach.openLink('javascript:alert(1)');
  host.coach.openLink('file:///etc/passwd');
  assert.deepEqual(host.of('open'), [{ t: 'open', url: 'https://example.org/a' }]);
});

test('the page says when it only rests, and saves everything before it goes away', () => {
  const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  const rest = () => { c.nextChange(host.now); c.reportRest(); return host.last('rest'); };
  assert.deepEqual(rest(), { t: 'rest', quiet: true, due: null });
  host.clear();
  rest();
  assert.deepEqual(host.types(), [], 'said once, not at every look at the clock');
  c.openCard('rules');
  assert.equal(rest().quiet, false);
  c.away();
  assert.equal(host.of('away').length, 0, 'a page with a card open stays');
  assert.deepEqual(host.last('rest'), { t: 'rest', quiet: false, due: null }, 'and says again why');
  c.closeCard();
  c.toggleCorner();
  assert.equal(rest().quiet, true);
  host.clear();
  c.away();
  // The corner waited in the saver; it is written before the page may end.
  assert.deepEqual(host.types(), ['save', 'away']);
  assert.equal(host.last('save').state.corner, 'bl');
  c.bubble('hi');
  assert.equal(rest().quiet, false, 'a bubble is something the page must take down');
  c.dismissBubble();
  c.inPanel({ pointer: true, keyboard: false });
  assert.equal(host.last('rest').quiet, false, 'the user is in the panel');
  c.inPanel({ pointer: false, keyboard: false });
  assert.equal(host.last('rest').quiet, true);
  c.startSession();
  assert.equal(rest().quiet, false, 'a session is under way');
});

test('the page\'s global object survives a failing call', () => {
  const host = fakeHost();
  host.coach.start();
  const bridge = host.coach.bridge();
  assert.deepEqual(Object.keys(bridge).sort(), ['activity', 'away', 'files', 'folder', 'hotkey', 'hq', 'inPanel', 'menu', 'notificationAction', 'sleep', 'stateProblem', 'sweep', 'time', 'timeLogNotice']);
  const err = console.error; console.error = () => {};
  try {
    host.coach.menu = () => { throw new Error('boom'); };
    assert.doesNotThrow(() => bridge.menu('open'));
  } finally { console.error = err; }
  assert.doesNotThrow(() => {
    bridge.activity(null); bridge.files('nonsense'); bridge.hq('not json'); bridge.sweep(7, 'x');
    bridge.notificationAction(null); bridge.time(3); bridge.folder('x'); bridge.timeLogNotice('x');
    bridge.sleep('x'); bridge.stateProblem(null); bridge.inPanel('x');
  });
});

test('the user hears what became of the saved state', () => {
  const said = [/could not be read \(it is larger than 16 MB\).*kept beside it as ostrel-state-unread-2027-01-02-101500\.json/,
    /nothing can be saved until it is moved: \/h\/.local\/share\/ostrel\/ostrel-state\.json/,
    /cannot be saved \(the disk is full or read-only\)/];
  table.calls['TAVIK.stateProblem'].examples.forEach(([problem], i) => {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    host.coach.start();
    host.coach.bridge().stateProblem(problem);
    assert.match(host.coach.view.bubble.text, said[i], problem.why);
  });
});

test('the time log notices: blocks from another computer, records waiting once, and what needs the user', () => {
  const host = fakeHost({ boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.timeLogNotice({ added: 3, pending: 0, attention: null });
  assert.equal(c.view.bubble.text, '3 blocks from another computer added to your log.');
  c.timeLogNotice({ added: 0, pending: 1, attention: null });
  assert.match(c.view.bubble.text, /^1 record waiting to be written/);
  c.bubble('something else');
  c.timeLogNotice({ added: 0, pending: 2, attention: null });
  assert.equal(c.view.bubble.text, 'something else', 'one notice while records wait');
  c.timeLogNotice({ added: 0, pending: 0, attention: 'The log needs you.' });
  assert.equal(c.view.bubble.text, 'The log needs you.');
  assert.deepEqual(c.view.timeLog, { added: 0, pending: 0, attention: 'The log needs you.' });
});

test('a card opened while the tavik is hidden brings it back, and says so', () => {
  for (const key of ['open', 'rules', 'path', 'tidy']) {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start();
    c.menu('hide');
    c.menu(key);
    assert.equal(c.view.hidden, false, key);
    assert.ok(c.view.card, key);
    assert.match(c.view.bubble.text, /back in its corner/, key);
  }
});

test('restoring the default rules can be taken back once', () => {
  const host = fakeHost({ boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.setRules({ sites: ['example.org'], chime: false });
  const mine = c.state.rules;
  c.resetRules();
  assert.deepEqual(c.state.rules.sites, load('rules').DEFAULTS.sites);
  c.undoResetRules();
  assert.deepEqual(c.state.rules, mine);
  c.undoResetRules();
  assert.deepEqual(c.state.rules, mine);
  // A save after the restore keeps what was saved; there is nothing to undo any more.
  c.resetRules();
  c.setRules({ words: ['Chess'] });
  c.undoResetRules();
  assert.deepEqual(c.state.rules.words, ['Chess']);
  assert.deepEqual(c.state.rules.sites, load('rules').DEFAULTS.sites);
});

test('long titles: the task is cut at a word, the bubble quotes it shortened', async (t) => {
  const U = load('util');
  await t.test('cuts', () => {
    const cases = [
      ['short text is kept', 'Write the report', 40, 'Write the report'],
      ['a space-separated script ends at a whole word', 'Write the quarterly report for the board', 22, 'Write the quarterly'],
      ['Arabic ends at a whole word', 'كتابة التقرير الفصلي لمجلس الإدارة', 16, 'كتابة التقرير'],
      ['emoji are never split', '👩🏽‍💻👩🏽‍💻👩🏽‍💻', 2, '👩🏽‍💻👩🏽‍💻'],
      ['one long word is cut where it must be', 'x'.repeat(30), 10, 'x'.repeat(10)]
    ];
    for (const [name, text, max, want] of cases) assert.equal(U.clip(text, max), want, name);
    const zh = U.clip('我们今天需要完成季度报告的所有部分', 9);
    assert.ok(U.length(zh) <= 9 && '我们今天需要完成季度报告的所有部分'.startsWith(zh), zh);
    assert.equal(U.shorten('Write the quarterly report for the board', 22), 'Write the quarterly…');
  });

  await t.test('in the coach', () => {
    const host = fakeHost({ boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start(); c.startSession();
    const long = 'Rewrite the onboarding email sequence so that every message '.repeat(3).trim();
    c.setDraft({ text: long });
    c.beginFromDraft();
    const title = c.state.session.task.title;
    assert.ok(U.length(title) <= load('limits').TASK_MAX && long.startsWith(title) && !/\s$/.test(title), title);
    c.hotkey('block');
    c.taskDone();
    assert.ok(c.view.bubble.text.includes('…'), c.view.bubble.text);
    assert.ok(c.view.bubble.text.length < 120, c.view.bubble.text);
  });
});

test('a folder chosen after start gives the block being set up its projects, and says what it found', () => {
  const host = fakeHost({ hq, boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.startSession();
  c.openCard('setup');
  assert.deepEqual([c.view.draft.taskId, c.view.draft.project], ['t1', '']);
  c.time(time);
  c.folder({ path: '/home/ada/CLAUDE/' });
  assert.equal(c.view.draft.project, 'web');
  assert.match(c.view.bubble.text, /2 tasks, 2 projects in CLAUDE/);

  c.time({ projects: { docs: 'Documentation' } });
  assert.equal(c.view.draft.project, '', 'a project the new log lacks is not kept');
  c.time({});
  c.folder({ path: '/e' });
  assert.match(c.view.bubble.text, /2 tasks, 0 projects in e/);
});
