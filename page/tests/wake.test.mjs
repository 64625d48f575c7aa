import test from 'node:test';
import assert from 'node:assert/strict';
import { fakeHost, load, running, sample, hq, time, MIN, T0 } from './helpers.mjs';

const { countdown } = load('util');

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
    const until = c.view.bubble.until;
    assert.deepEqual(wakeUntil(host, T0 + 10 * MIN), [until]);
    assert.equal(c.view.bubble, null);
  });

  await t.test('a paused block does not count down', () => {
    const host = running({ mins: 25 });
    const c = host.coach;
    host.advance(MIN);
    c.activity(sample({ idle: c.state.rules.idleLimit + 5 }));
    assert.equal(c.blockInfo().paused, true);
    // Only the "paused" bubble's end is left to wait for.
    const until = c.view.bubble.until;
    assert.deepEqual(wakeUntil(host, host.now + 20 * MIN), [until]);
    assert.equal(c.blockInfo().paused, true);
  });
});

test('a running block wakes the page once for every second it shows, and ends on time', () => {
  const host = running({ mins: 25 });
  const c = host.coach;
  const start = c.state.session.block.s;
  const shown = [];
  let at = c.nextChange(host.now);
  while (at !== null && c.state.session.block) {
    host.set(at);
    c.tick();
    if (c.state.session.block) shown.push(countdown(c.blockInfo().remaining));
    at = c.nextChange(host.now);
  }
  assert.equal(host.last('timelog').entry.e, start + 25 * MIN);
  // Every second from 24:59 down to 0:01 was shown, each once, besides the
  // wake-ups for the opening bubble.
  const distinct = [...new Set(shown)];
  assert.equal(distinct.length, 25 * 60 - 1);
  assert.equal(distinct[0], '24:59');
  assert.equal(distinct[distinct.length - 1], '0:01');
  assert.ok(shown.length <= distinct.length + 1, `${shown.length} wake-ups for ${distinct.length} seconds`);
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
  const bubble = c.view.bubble ? [c.view.bubble.until] : [];
  const wakes = wakeUntil(host, dojoAt + 12000);
  assert.deepEqual(wakes.filter((at) => !bubble.includes(at)), [dojoAt + 4000, dojoAt + 8000, dojoAt + 12000]);
});
