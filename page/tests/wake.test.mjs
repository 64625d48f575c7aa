import test from 'node:test';
import assert from 'node:assert/strict';
import { fakeHost, load, running, sample, hq, time, MIN, T0 } from './helpers.mjs';

const { countdown, badgeCountdown } = load('util');

// Drives the coach as the page does: one timer, armed for nextChange, and a
// tick when it fires. Returns the moments it woke up.
function wakeUntil(host, end) {
  const wakes = [];
  for (let at = host.coach.nextChange(host.now); at !== null && at <= end; at = host.coach.nextChange(host.now)) {
    assert.ok(at >= host.now, 'never in the past');
    host.set(at);
    host.coach.tick();
    wakes.push(at);
  }
  return wakes;
}

test('at rest nothing wakes the page', async (t) => {
  await t.test('without a session', () => {
    const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
    host.coach.start();
    assert.equal(host.coach.nextChange(host.now), null);
  });

  await t.test('a bubble wakes it once, to take the bubble away', () => {
    const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
    const c = host.coach;
    c.start();
    c.bubble('Hello');
    const until = host.now + 9000;
    assert.deepEqual(wakeUntil(host, T0 + 10 * MIN), [until]);
    assert.equal(c.view.bubble, null);
  });

  // The wall clock set back 40 s while a bubble showed kept it up about 50 s.
  await t.test('a bubble leaves after its 9 s whatever the wall clock does meanwhile', () => {
    for (const jump of [-40000, 40000]) {
      const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
      const c = host.coach;
      c.start();
      c.bubble('Hello');
      const shown = host.mono;
      host.jump(jump);
      assert.equal(wakeUntil(host, host.now + 10 * MIN).length, 1, `jumped ${jump} ms`);
      assert.equal(c.view.bubble, null);
      assert.equal(host.mono - shown, 9000, `up for as long on the block clock, jumped ${jump} ms`);
    }
  });

  await t.test('a paused block does not count down', () => {
    const host = running({ mins: 25 });
    const c = host.coach;
    host.advance(MIN);
    c.activity(sample({ idle: c.state.rules.idleLimit + 5 }));
    assert.equal(c.blockInfo().paused, true);
    // Only the "paused" bubble's end is left to wait for.
    const until = c.view.bubble.until - host.mono + host.now;
    assert.deepEqual(wakeUntil(host, host.now + 20 * MIN), [until]);
    assert.equal(c.blockInfo().paused, true);
  });
});

// Runs a block of `mins` to its end as the page does, collecting the text the
// clock shows at each wake-up and the number of wake-ups.
function runBlock(mins, card, show) {
  const host = running({ mins });
  const c = host.coach;
  if (card) c.openCard(card);
  const start = c.state.session.block.s;
  const shown = [];
  for (let at = c.nextChange(host.now); at !== null && c.state.session.block; at = c.nextChange(host.now)) {
    host.set(at);
    c.tick();
    if (c.state.session.block) shown.push(show(c.blockInfo().remaining));
  }
  assert.equal(host.last('timelog').entry.e, start + mins * MIN, 'the block ends on time');
  return shown;
}

test('a running block wakes the page only for what its clock shows, and ends on time', async (t) => {
  const cases = [
    // The badge: whole minutes, then every second of the last one.
    { name: 'the corner badge', card: null, show: badgeCountdown,
      first: '25 min', last: '0:01', distinct: 24 + 60 },
    // The open block card: every second from 24:59 down to 0:01.
    { name: 'the open block card', card: 'block', show: countdown,
      first: '24:59', last: '0:01', distinct: 25 * 60 - 1 },
  ];
  for (const k of cases) {
    await t.test(k.name, () => {
      const shown = runBlock(25, k.card, k.show);
      const distinct = [...new Set(shown)];
      assert.equal(distinct.length, k.distinct);
      assert.equal(distinct[0], k.first);
      assert.equal(distinct[distinct.length - 1], k.last);
      // Each shown once, besides the wake-ups for the opening bubble.
      assert.ok(shown.length <= distinct.length + 1, `${shown.length} wake-ups for ${distinct.length} texts`);
    });
  }
});

test('the badge turns from minutes to seconds at the last minute', () => {
  const cases = [[25 * MIN, '25 min'], [2 * MIN, '2 min'], [MIN + 1, '2 min'], [MIN, '1:00'], [999, '0:01'], [0, '0:00']];
  for (const [ms, text] of cases) assert.equal(badgeCountdown(ms), text, `${ms} ms`);
});

test('a break counts down and ends when it is over', () => {
  const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.teaBreak();
  const until = c.state.session.brk.until;
  const wakes = wakeUntil(host, until);
  assert.equal(wakes[wakes.length - 1], until);
  assert.equal(c.state.session.brk, null);
  assert.ok(wakes.length >= 5 * 60 && wakes.length <= 5 * 60 + 2, `${wakes.length} wake-ups`);
});

test('the dojo wakes for each breath', () => {
  const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true } });
  const c = host.coach;
  c.start();
  c.startSession();
  c.setDraft({ taskId: 't1', project: 'web', mins: 25 });
  c.beginFromDraft();
  assert.equal(c.view.mode, 'dojo');
  const dojoAt = c.view.dojoAt;
  const bubble = c.view.bubble ? [c.view.bubble.until - host.mono + host.now] : [];
  const wakes = wakeUntil(host, dojoAt + 12000);
  assert.deepEqual(wakes.filter((at) => !bubble.includes(at)), [dojoAt + 4000, dojoAt + 8000, dojoAt + 12000]);
});
