// Your path: belts earned by focused time, and the numbers behind them.
import * as U from './util.js';
import * as I from './i18n.js';

var H = 3600000;
var BELTS = [
  // Names stay English in the saved state; the view translates them as it shows them.
  { name: I.mark('White'), hours: 0, color: '#f4f1e8' },
  { name: I.mark('Yellow'), hours: 5, color: '#f2c94c' },
  { name: I.mark('Orange'), hours: 12, color: '#f2994a' },
  { name: I.mark('Green'), hours: 25, color: '#3fae5a' },
  { name: I.mark('Blue'), hours: 50, color: '#2f80ed' },
  { name: I.mark('Purple'), hours: 100, color: '#9b51e0' },
  { name: I.mark('Brown'), hours: 175, color: '#8b5a2b' },
  { name: I.mark('Black'), hours: 300, color: '#1b1b1b' }
];

// Blocks shorter than this are not worth a streak or a belt.
var COUNTS_FROM = 60000;

function beltFor(ms) {
  var i = 0;
  while (i + 1 < BELTS.length && ms >= BELTS[i + 1].hours * H) i++;
  var next = BELTS[i + 1] || null;
  var from = BELTS[i].hours * H;
  return {
    index: i, belt: BELTS[i], next: next,
    progress: next ? Math.min(1, (ms - from) / (next.hours * H - from)) : 1,
    toNext: next ? Math.max(0, next.hours * H - ms) : 0
  };
}

function counts(b) { return b && !b.practice && b.focused >= COUNTS_FROM; }

// Old blocks are folded into `carry` so the saved state stays small while
// belts and per-project totals stay exact.
function emptyCarry() { return { focused: 0, blocks: 0, projects: {}, days: {} }; }

function fold(blocks, carry, keep) {
  if (blocks.length <= keep) return { blocks: blocks, carry: carry };
  var old = blocks.slice(0, blocks.length - keep);
  var c = { focused: carry.focused, blocks: carry.blocks,
    projects: Object.assign({}, carry.projects), days: Object.assign({}, carry.days) };
  old.forEach(function (b) {
    if (!counts(b)) return;
    c.focused += b.focused;
    c.blocks += 1;
    var k = b.p || '';
    c.projects[k] = (c.projects[k] || 0) + b.focused;
    var d = U.dayKey(b.s);
    c.days[d] = (c.days[d] || 0) + 1;
  });
  return { blocks: blocks.slice(blocks.length - keep), carry: c };
}

function streaks(dayCounts, today) {
  var days = Object.keys(dayCounts).filter(function (d) { return dayCounts[d] > 0; }).sort();
  var best = 0, run = 0, prev = null;
  days.forEach(function (d) {
    run = prev && U.addDays(prev, 1) === d ? run + 1 : 1;
    if (run > best) best = run;
    prev = d;
  });
  // Today without a block yet does not break the streak: the day is not over.
  var cur = 0, d = dayCounts[today] ? today : U.addDays(today, -1);
  while (dayCounts[d]) { cur++; d = U.addDays(d, -1); }
  return { current: cur, best: best };
}

// The host's count of the blocks in the workspace's time log, which every
// computer sharing it sees alike (time configuration "tally"); null when
// it sent none or not a usable one.
function tallyOf(config) {
  var t = U.isObj(config) && U.isObj(config.tally) ? config.tally : null;
  if (!t || !U.isObj(t.projects) || !U.isObj(t.days) || !U.isObj(t.dayMs)) return null;
  function counted(m) {
    var out = {};
    Object.keys(m).forEach(function (k) { var v = U.num(m[k], 0, 0); if (v) out[k] = v; });
    return out;
  }
  return { blocks: Math.round(U.num(t.blocks, 0, 0)), focused: U.num(t.focused, 0, 0),
    projects: counted(t.projects), days: counted(t.days), dayMs: counted(t.dayMs) };
}

// projectName: key -> display name; unknown keys show as themselves.
// With opts.tally the counts are the log's, the recent blocks still this page's.
function stats(blocks, carry, now, projectName, opts) {
  carry = carry || emptyCarry();
  opts = opts || {};
  var nDays = opts.days || 7;
  var today = U.dayKey(now);
  var total = carry.focused, n = carry.blocks;
  var perProject = Object.assign({}, carry.projects);
  var dayCounts = Object.assign({}, carry.days);
  var dayMs = {};
  blocks.forEach(function (b) {
    if (!counts(b)) return;
    total += b.focused; n++;
    var k = b.p || '';
    perProject[k] = (perProject[k] || 0) + b.focused;
    var d = U.dayKey(b.s);
    dayCounts[d] = (dayCounts[d] || 0) + 1;
    dayMs[d] = (dayMs[d] || 0) + b.focused;
  });
  var t = opts.tally;
  if (t) {
    total = t.focused; n = t.blocks;
    perProject = Object.assign({}, t.projects);
    dayCounts = Object.assign({}, t.days);
    dayMs = Object.assign({}, t.dayMs);
  }
  var week = [];
  for (var i = nDays - 1; i >= 0; i--) {
    var key = U.addDays(today, -i);
    var p = key.split('-');
    var label = I.weekday(new Date(+p[0], +p[1] - 1, +p[2], 12).getTime());
    week.push({ day: key, label: i === 0 ? I.t('Today') : label, blocks: dayCounts[key] || 0, ms: dayMs[key] || 0 });
  }
  var projects = Object.keys(perProject).map(function (k) {
    return { key: k, name: k ? (projectName && projectName(k)) || k : I.t('No project'), ms: perProject[k] };
  }).sort(function (a, b) { return b.ms - a.ms || (a.name < b.name ? -1 : 1); });
  var recent = blocks.slice(-8).reverse().map(function (b) {
    return { s: b.s, task: b.task || I.t('Untitled block'), project: b.p ? (projectName && projectName(b.p)) || b.p : '',
      focused: b.focused, completed: !!b.completed, practice: !!b.practice };
  });
  return {
    total: total, blocks: n, belt: beltFor(total),
    today: { blocks: dayCounts[today] || 0, ms: dayMs[today] || 0 },
    week: week, streak: streaks(dayCounts, today), projects: projects, recent: recent
  };
}

export { BELTS, COUNTS_FROM, beltFor, counts, emptyCarry, fold, streaks, stats, tallyOf };
