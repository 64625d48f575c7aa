// A fake host and a hand-driven clock for exercising the coach.
// The page's modules, loaded once; `load('rules')` is the rules module.
const names = ['i18n', 'util', 'rules', 'path', 'hq', 'tidy', 'store', 'lines', 'limits', 'coach'];
const modules = Object.fromEntries(await Promise.all(names.map(async (n) => [n, await import(`../coach/${n}.js`)])));
export const load = (name) => modules[name];

export const MIN = 60000;
export const T0 = new Date(2026, 2, 10, 9, 0, 0).getTime();

// The page's two clocks: `t` the wall clock, `m` the block clock, which
// moves with it unless a test jumps the wall clock or the machine sleeps.
export const M0 = 5 * 3600000;
export const BOOT = 'boot-1';

export function fakeHost(opts = {}) {
  const sent = [];
  const timers = [];
  let t = opts.t0 ?? T0;
  let m = opts.m0 ?? M0;
  const { Coach } = load('coach');
  const chimes = [];
  const coach = new Coach({
    post: (m) => sent.push(JSON.parse(JSON.stringify(m))),
    chime: () => chimes.push(t),
    now: () => t,
    mono: () => m,
    bootId: opts.bootId ?? BOOT,
    boot: opts.boot, hq: opts.hq, time: opts.time, dnd: opts.dnd,
    saver: { delay: 500, setTimeout: (fn) => { timers.push(fn); return timers.length; }, clearTimeout: () => {} }
  });
  const host = {
    coach, sent, chimes,
    get now() { return t; },
    get mono() { return m; },
    advance(ms, { tick = true } = {}) {
      // Ticks once a second, as the page's interval does.
      const end = t + ms;
      while (t < end) { const to = Math.min(end, t + 1000); m += to - t; t = to; if (tick) coach.tick(); }
    },
    // The user at work: input every second, so the host sends a fresh sample each second.
    work(ms, front = sample()) {
      const end = t + ms;
      while (t < end) { coach.activity(front); const to = Math.min(end, t + 1000); m += to - t; t = to; coach.tick(); }
    },
    set(ms) { m += ms - t; t = ms; },
    // The wall clock alone moves: a correction, a time zone, a machine asleep.
    jump(ms) { t += ms; },
    types: () => sent.map((m) => m.t),
    of: (type) => sent.filter((m) => m.t === type),
    last: (type) => sent.filter((m) => m.t === type).pop(),
    clear: () => { sent.length = 0; },
    flushSaves: () => { while (timers.length) timers.shift()(); },
    savedState() { return JSON.parse(JSON.stringify(coach.state)); }
  };
  return host;
}

// The page loaded again from `host`'s last save, `after` ms later on both
// clocks; in another boot, the block clock starts afresh.
export function reload(host, after, opts = {}) {
  const boot = JSON.stringify(host.savedState());
  return fakeHost({ hq, time, boot, t0: host.now + after, m0: opts.bootId ? 1000 : host.mono + after, ...opts });
}

// Samples as the host sends them.
export const sample = (o = {}) => ({ app: 'Text Editor', appId: 'org.gnome.TextEditor', url: '', title: 'notes.txt',
  browser: false, scrollStreak: 0, idle: 0, ...o });

export const youtube = (o = {}) => sample({ app: 'Firefox', appId: 'org.mozilla.firefox', url: 'https://www.youtube.com/watch?v=x',
  title: 'Cats - YouTube', browser: true, ...o });

export const hq = { asOf: T0, focus: [
  { id: 't1', title: 'Ship the pricing page', project: 'proj-web', priority: 'high', due: '', projectName: 'Website' }],
  todo: [{ id: 't2', title: 'Fix onboarding email', project: 'proj-web', priority: 'critical', due: '' }] };

export const time = { projects: [{ key: 'web', name: 'Website' }, { key: 'ops', name: 'Operations' }] };

// Starts a session and gets a block of `mins` running; returns the host.
export function running(opts = {}) {
  const host = fakeHost({ hq, time, boot: { v: 1, welcomed: true }, ...opts });
  const c = host.coach;
  c.start();
  c.startSession();
  c.setDraft({ taskId: 't1', project: opts.project ?? 'web', mins: opts.mins ?? 25 });
  c.beginFromDraft();
  c.hotkey('block');
  host.clear();
  return host;
}
