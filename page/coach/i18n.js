// Every text the user sees passes through `t` (or `tn` for a count), keyed
// by its English source. The host hands over the catalog for the user's
// language at boot; a text missing from it stays English, so a catalog that
// lags behind the page shows a mix, never a gap. Dates and times go through
// Intl with the user's locale, never through hand-made patterns.
//
// Calls must pass the English text as a literal: the page's tests find
// every text by reading the sources and check each language's catalog has it.
var catalog = {};
var locale;  // undefined: Intl's own default
var formats = {};

// A bad catalog or tag from the host must not cost the user the coach.
function setup(cat, tag) {
  catalog = cat !== null && typeof cat === 'object' && !Array.isArray(cat) ? cat : {};
  locale = undefined;
  formats = {};
  if (typeof tag === 'string' && tag) {
    try { locale = Intl.getCanonicalLocales(tag)[0]; } catch (e) { locale = undefined; }
  }
}

function fill(text, vars) {
  if (!vars) return text;
  return text.replace(/\{(\w+)\}/g, function (m, k) { return vars[k] === undefined ? m : String(vars[k]); });
}

function lookup(text) {
  var v = Object.prototype.hasOwnProperty.call(catalog, text) ? catalog[text] : null;
  return typeof v === 'string' && v ? v : text;
}

function t(text, vars) { return fill(lookup(text), vars); }

// `one` and `other` as English has them; {n} is the count. Languages with
// more plural forms than two get the nearer of these two.
function tn(n, one, other, vars) {
  var form = plurals().select(n) === 'one' ? one : other;
  return fill(lookup(form), Object.assign({ n: n }, vars || {}));
}

function cached(key, make) {
  if (!formats[key]) {
    try { formats[key] = make(locale); } catch (e) { formats[key] = make(undefined); }
  }
  return formats[key];
}

function plurals() { return cached('plural', function (l) { return new Intl.PluralRules(l); }); }

// Hours and minutes the way the user's locale writes them: 14:05 or 2:05 PM.
function clock(ms) {
  return cached('clock', function (l) { return new Intl.DateTimeFormat(l, { hour: 'numeric', minute: '2-digit' }); }).format(new Date(ms));
}

function weekday(ms) {
  return cached('weekday', function (l) { return new Intl.DateTimeFormat(l, { weekday: 'short' }); }).format(new Date(ms));
}

function date(ms) {
  return cached('date', function (l) { return new Intl.DateTimeFormat(l, { day: 'numeric', month: 'short', year: 'numeric' }); }).format(new Date(ms));
}

function lang() { return locale || ''; }

// For texts in tables built before the catalog arrives: marks the English
// for the catalog check, and the view passes it through `t` when it shows it.
function mark(text) { return text; }

export { setup, t, tn, mark, clock, weekday, date, lang };
