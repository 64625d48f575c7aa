// Small helpers shared by the coach's logic modules.
import * as I from './i18n.js';

var MIN = 60000;

function pad2(n) { return (n < 10 ? '0' : '') + n; }

// Local calendar day, the unit streaks and "blocks per day" are counted in.
function dayKey(ms) {
  var d = new Date(ms);
  return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
}

// Steps by calendar day rather than by 24 h so a daylight-saving change
// never skips or repeats a day.
function addDays(key, n) {
  var p = key.split('-');
  var d = new Date(+p[0], +p[1] - 1, +p[2] + n, 12);
  return dayKey(d.getTime());
}

function clock(ms) { return I.clock(ms); }

// 25 min, 1 h 05 min, 0 min: durations the way a person reads them.
function minutes(ms) {
  var m = Math.max(0, Math.floor(ms / MIN));
  if (m < 60) return I.t('{n} min', { n: m });
  var h = Math.floor(m / 60);
  return m % 60 ? I.t('{h} h {m} min', { h: h, m: pad2(m % 60) }) : I.t('{h} h', { h: h });
}

function hours(ms) {
  var h = ms / 3600000;
  var n = h >= 10 ? Math.round(h) : Math.round(h * 10) / 10;
  return I.t('{h} h', { h: n.toLocaleString(I.lang() || undefined) });
}

// Count-down text for a running block: 24:59, then 0:05.
function countdown(ms) {
  var s = Math.max(0, Math.ceil(ms / 1000));
  var h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = s % 60;
  return (h ? h + ':' + pad2(m) : m) + ':' + pad2(sec);
}

// The corner badge's text: whole minutes ("24 min") until the last minute,
// then the seconds. A number that changes every second in the corner of the
// eye pulls it away from the work, and every change is a repaint.
function badgeCountdown(ms) {
  return ms > MIN ? I.t('{n} min', { n: Math.ceil(ms / MIN) }) : countdown(ms);
}

function plural(n, one, many) { return n + ' ' + (n === 1 ? one : (many || one + 's')); }

function str(v, dflt) { return typeof v === 'string' ? v : (dflt === undefined ? '' : dflt); }

function num(v, dflt, lo, hi) {
  if (typeof v !== 'number' || !isFinite(v)) return dflt;
  if (lo !== undefined && v < lo) return lo;
  if (hi !== undefined && v > hi) return hi;
  return v;
}

function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

// Boot globals arrive as script values, but a host may just as well hand
// over the JSON text; accept both and never throw on rubbish.
function parseMaybe(v) {
  if (typeof v === 'string') {
    try { return JSON.parse(v); } catch (e) { return null; }
  }
  return v === undefined ? null : v;
}

// Plain code-point order, the order the tidy report uses for its groups;
// JS's default string order compares UTF-16 units and puts some emoji wrong.
function cpCompare(a, b) {
  var A = Array.from(a), B = Array.from(b);
  var n = Math.min(A.length, B.length);
  for (var i = 0; i < n; i++) {
    var x = A[i].codePointAt(0), y = B[i].codePointAt(0);
    if (x !== y) return x < y ? -1 : 1;
  }
  return A.length - B.length;
}

// Lengths and cuts count what a reader sees as one character: an emoji with
// its modifiers, a letter with its accents.
function segments(text, granularity) {
  if (typeof Intl !== 'undefined' && Intl.Segmenter) {
    return Array.from(new Intl.Segmenter(undefined, { granularity: granularity }).segment(text), function (x) { return x.segment; });
  }
  return granularity === 'word' ? text.split(/(\s+)/).filter(Boolean) : Array.from(text);
}

function length(text) { return segments(String(text), 'grapheme').length; }

// At most `max` characters, ending at a word boundary where there is one:
// whole words (or, in scripts written without spaces, whole dictionary words).
function clip(text, max) {
  text = String(text);
  if (length(text) <= max) return text;
  var out = '', n = 0, words = segments(text, 'word');
  for (var i = 0; i < words.length; i++) {
    var w = length(words[i]);
    if (n + w > max) break;
    out += words[i]; n += w;
  }
  out = out.replace(/\s+$/, '');
  return out || segments(text, 'grapheme').slice(0, max).join('');
}

function shorten(text, max) {
  text = String(text);
  return length(text) <= max ? text : clip(text, max - 1).replace(/[\s,.;:!?、，。]+$/, '') + '…';
}

function pick(list, seed) {
  if (!list.length) return '';
  var i = Math.abs(Math.floor(seed)) % list.length;
  return list[i];
}

export { MIN, pad2, dayKey, addDays, clock, minutes, hours, countdown, badgeCountdown, plural, str, num, isObj,
  parseMaybe, cpCompare, pick, length, clip, shorten };
