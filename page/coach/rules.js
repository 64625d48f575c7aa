// House rules: what counts as a distraction during a block, and the graded
// answer when one shows up.
import * as U from './util.js';
import * as I from './i18n.js';

var DEFAULTS = {
  sites: ['youtube.com', 'reddit.com', 'x.com', 'twitter.com', 'facebook.com', 'instagram.com',
    'tiktok.com', 'netflix.com', 'twitch.tv', 'news.ycombinator.com'],
  words: ['YouTube', 'Reddit', 'Netflix', 'Twitch', 'TikTok', 'Instagram'],
  apps: ['Steam', 'Discord'],
  scrollLimit: 90,
  idleLimit: 120,
  speak: true,
  flash: true,
  whack: true,
  chime: true,
  // Breaks and what the desktop does around a block. Lengths in minutes.
  notify: true,
  dnd: true,
  breakScreen: false,
  shortBreak: 5,
  longBreak: 15,
  longEvery: 4
};

var LIMITS = { scrollLimit: [10, 1800], idleLimit: [30, 3600], shortBreak: [1, 30], longBreak: [5, 60], longEvery: [2, 12] };
var SWITCHES = ['speak', 'flash', 'whack', 'chime', 'notify', 'dnd', 'breakScreen'];

function cleanList(v, norm, fallback) {
  if (!Array.isArray(v)) return fallback.slice();
  var seen = {}, out = [];
  v.forEach(function (x) {
    if (typeof x !== 'string') return;
    var n = norm(x);
    if (n && !seen[n.toLowerCase()]) { seen[n.toLowerCase()] = 1; out.push(n); }
  });
  return out;
}

// "https://www.YouTube.com/feed/" and "youtube.com/feed" are the same rule.
function normSite(s) {
  var t = String(s).trim().toLowerCase();
  t = t.replace(/^[a-z][a-z0-9+.-]*:\/\//, '').replace(/^www\./, '');
  t = t.replace(/[?#].*$/, '').replace(/\/+$/, '');
  return t;
}

function normWord(s) { return String(s).trim().replace(/\s+/g, ' '); }

function sanitize(r) {
  r = U.isObj(r) ? r : {};
  var out = {
    sites: cleanList(r.sites, normSite, DEFAULTS.sites),
    words: cleanList(r.words, normWord, DEFAULTS.words),
    apps: cleanList(r.apps, normWord, DEFAULTS.apps)
  };
  Object.keys(LIMITS).forEach(function (k) {
    var v = U.num(r[k], DEFAULTS[k], LIMITS[k][0], LIMITS[k][1]);
    out[k] = Math.round(v);
  });
  SWITCHES.forEach(function (k) {
    out[k] = typeof r[k] === 'boolean' ? r[k] : DEFAULTS[k];
  });
  return out;
}

// Rules are edited as one entry per line (or comma separated).
function parseList(text) {
  return String(text || '').split(/[\n,]/).map(function (s) { return s.trim(); }).filter(Boolean);
}

function splitUrl(url) {
  var m = /^[a-z][a-z0-9+.-]*:\/\/([^/?#]*)([^?#]*)/i.exec(String(url || ''));
  if (!m) return null;
  var host = m[1].replace(/^[^@]*@/, '').replace(/:\d+$/, '').toLowerCase().replace(/^www\./, '');
  return { host: host, path: m[2] || '/' };
}

function siteMatches(entry, parts) {
  var i = entry.indexOf('/');
  var eh = i < 0 ? entry : entry.slice(0, i);
  var ep = i < 0 ? '' : entry.slice(i);
  if (!eh) return false;
  if (parts.host !== eh && parts.host.slice(-(eh.length + 1)) !== '.' + eh) return false;
  if (!ep) return true;
  var p = parts.path.toLowerCase();
  return p === ep || p.indexOf(ep + '/') === 0;
}

function escapeRe(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

// Whole words only: "Reddit" must not fire on "Redditch council minutes".
function wordIn(word, title) {
  if (!word || !title) return false;
  var re = new RegExp('(^|[^\\p{L}\\p{N}])' + escapeRe(word) + '($|[^\\p{L}\\p{N}])', 'iu');
  return re.test(title);
}

function appMatches(entry, app, appId) {
  var e = entry.toLowerCase();
  var a = String(app || '').toLowerCase().trim();
  var b = String(appId || '').toLowerCase();
  if (a && a === e) return true;
  if (!b) return false;
  if (b === e) return true;
  // The id is a window class ("discord") or a reverse-domain desktop or
  // Flatpak id, whose last part names the app: "discord" also names
  // com.discordapp.Discord, "steam" com.valvesoftware.Steam.
  var last = b.split('.').pop();
  return last === e;
}

// The first broken rule for one activity sample, or null.
function check(rules, sample) {
  if (!U.isObj(sample)) return null;
  var url = U.str(sample.url), title = U.str(sample.title);
  var parts = url ? splitUrl(url) : null;
  var i;
  if (parts && parts.host) {
    for (i = 0; i < rules.sites.length; i++) {
      if (siteMatches(rules.sites[i], parts)) return { kind: 'site', what: rules.sites[i] };
    }
  }
  for (i = 0; i < rules.apps.length; i++) {
    if (appMatches(rules.apps[i], sample.app, sample.appId)) {
      return { kind: 'app', what: U.str(sample.app) || rules.apps[i] };
    }
  }
  for (i = 0; i < rules.words.length; i++) {
    if (wordIn(rules.words[i], title)) return { kind: 'words', what: rules.words[i] };
  }
  var streak = U.num(sample.scrollStreak, 0);
  if (streak >= rules.scrollLimit) return { kind: 'scroll', what: I.t('endless scrolling'), seconds: streak };
  return null;
}

function isIdle(rules, sample) { return U.num(sample && sample.idle, 0) >= rules.idleLimit; }

// The graded answer. One step at most per STEP_GAP, whatever happens, and a
// quiet spell of CALM_RESET brings the ladder back to its first rung.
var STEP_GAP = 60000;
var CALM_RESET = 120000;

function ladder(rules) {
  var l = ['bubble'];
  if (rules.speak) l.push('speak');
  if (rules.flash) l.push('flash');
  if (rules.whack) l.push('whack');
  return l;
}

function newEscalation() { return { level: 0, lastStepAt: null, calmSince: null }; }

function restoreEscalation(v) {
  var e = newEscalation();
  if (!U.isObj(v)) return e;
  e.level = Math.round(U.num(v.level, 0, 0, 4));
  e.lastStepAt = typeof v.lastStepAt === 'number' ? v.lastStepAt : null;
  e.calmSince = typeof v.calmSince === 'number' ? v.calmSince : null;
  return e;
}

// Feeds one sample's verdict; returns the step to take now, or null.
// Idle samples neither escalate nor count as calm: nobody is there to see it.
function escalate(esc, rules, now, violation, idle) {
  if (idle) return null;
  if (!violation) {
    if (esc.level > 0) {
      if (esc.calmSince === null) esc.calmSince = now;
      else if (now - esc.calmSince >= CALM_RESET) { esc.level = 0; esc.calmSince = null; }
    }
    return null;
  }
  esc.calmSince = null;
  if (esc.lastStepAt !== null && now - esc.lastStepAt < STEP_GAP) return null;
  var l = ladder(rules);
  esc.level = Math.min(esc.level + 1, l.length);
  esc.lastStepAt = now;
  return { level: esc.level, action: l[esc.level - 1] };
}

export { DEFAULTS, LIMITS, SWITCHES, STEP_GAP, CALM_RESET, sanitize, parseList, normSite, splitUrl, check, isIdle,
  ladder, newEscalation, restoreEscalation, escalate, wordIn };
