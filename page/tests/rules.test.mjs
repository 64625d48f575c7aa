import test from 'node:test';
import assert from 'node:assert/strict';
import { load, sample } from './helpers.mjs';

const R = load('rules');
const rules = R.sanitize({ sites: ['YouTube.com', 'https://www.reddit.com/r/all/', 'x.com'], words: ['Netflix', 'C++'],
  apps: ['Steam', 'discord'], scrollLimit: 90, idleLimit: 120 });

test('rules are normalised once, when saved', () => {
  assert.deepEqual(rules.sites, ['youtube.com', 'reddit.com/r/all', 'x.com']);
  const odd = R.sanitize({ sites: ['a.com', 'A.com ', 7, ''], words: 'not a list', scrollLimit: 2, idleLimit: 1e9, speak: 'yes' });
  assert.deepEqual(odd.sites, ['a.com']);
  assert.deepEqual(odd.words, R.DEFAULTS.words);
  assert.equal(odd.scrollLimit, R.LIMITS.scrollLimit[0]);
  assert.equal(odd.idleLimit, R.LIMITS.idleLimit[1]);
  assert.equal(odd.speak, true);
  assert.deepEqual(R.parseList('a.com\n b.com, c.com\n\n'), ['a.com', 'b.com', 'c.com']);
});

test('which samples break a rule', () => {
  const cases = [
    ['site itself', { url: 'https://youtube.com/watch?v=1' }, 'site'],
    ['www and subdomain', { url: 'https://m.youtube.com/' }, 'site'],
    ['look-alike host', { url: 'https://notyoutube.com/' }, null],
    ['host in the path only', { url: 'https://example.org/youtube.com' }, null],
    ['port and user info', { url: 'http://me@x.com:8080/home' }, 'site'],
    ['path rule, inside', { url: 'https://www.reddit.com/r/all/top' }, 'site'],
    ['path rule, elsewhere on the site', { url: 'https://reddit.com/r/rust' }, null],
    ['path rule, longer name', { url: 'https://reddit.com/r/allergies' }, null],
    ['title word, any case', { title: 'Watching netflix tonight' }, 'words'],
    ['title word inside another word', { title: 'Netflixing is a verb now' }, null],
    ['title word with symbols', { title: 'Learning C++ fast' }, 'words'],
    ['app by name', { app: 'Steam', appId: '' }, 'app'],
    ['app by window class', { app: 'Chat', appId: 'discord' }, 'app'],
    ['app by the last part of a Flatpak id', { app: 'Chat', appId: 'com.discordapp.Discord' }, 'app'],
    ['app by the last part of an id, any case', { app: 'Games', appId: 'com.valvesoftware.Steam' }, 'app'],
    ['another app whose id only begins with the rule', { app: 'Link', appId: 'com.valvesoftware.SteamLink' }, null],
    ['the rule as an inner part of an id', { app: 'Tools', appId: 'org.discord.Tools' }, null],
    ['app name only contains the rule', { app: 'Steamy Editor', appId: '' }, null],
    ['scroll streak at the limit', { scrollStreak: 90 }, 'scroll'],
    ['scroll streak under the limit', { scrollStreak: 89 }, null],
    ['plain work', {}, null]
  ];
  for (const [name, o, kind] of cases) {
    const v = R.check(rules, sample(o));
    assert.equal(v ? v.kind : null, kind, name);
  }
  assert.equal(R.check(rules, null), null);
  assert.equal(R.check(rules, sample({ url: 'not a url', title: '' })), null);
});

test('escalation ladder', async (t) => {
  const hit = { kind: 'site', what: 'x.com' };
  const feed = (esc, r, seconds, verdict, idle = false, from = 0) => {
    const out = [];
    for (let s = 0; s < seconds; s++) {
      const step = R.escalate(esc, r, from + s * 1000, verdict, idle);
      if (step) out.push([s, step.action]);
    }
    return out;
  };

  await t.test('one step a minute, in order, then the top step repeats', () => {
    const esc = R.newEscalation();
    assert.deepEqual(feed(esc, rules, 301, hit), [[0, 'bubble'], [60, 'speak'], [120, 'flash'], [180, 'whack'], [240, 'whack'], [300, 'whack']]);
  });

  await t.test('switched-off steps are skipped', () => {
    const quiet = { ...rules, speak: false, whack: false };
    assert.deepEqual(feed(R.newEscalation(), quiet, 181, hit), [[0, 'bubble'], [60, 'flash'], [120, 'flash'], [180, 'flash']]);
  });

  await t.test('a calm spell resets the ladder, but never faster than a step a minute', () => {
    const esc = R.newEscalation();
    feed(esc, rules, 61, hit);
    assert.equal(esc.level, 2);
    feed(esc, rules, 121, null, false, 61000);
    assert.equal(esc.level, 0);
    const back = R.escalate(esc, rules, 182000, hit, false);
    assert.deepEqual(back, { level: 1, action: 'bubble' });
    // Short calm does not reset.
    const e2 = R.newEscalation();
    feed(e2, rules, 61, hit);
    feed(e2, rules, 100, null, false, 61000);
    assert.equal(R.escalate(e2, rules, 161000, hit, false).action, 'flash');
    // Leaving and coming back within the minute does not buy a new step.
    const e3 = R.newEscalation();
    R.escalate(e3, rules, 0, hit, false);
    R.escalate(e3, rules, 5000, null, false);
    assert.equal(R.escalate(e3, rules, 30000, hit, false), null);
  });

  await t.test('idle samples neither escalate nor count as calm', () => {
    const esc = R.newEscalation();
    feed(esc, rules, 61, hit);
    assert.deepEqual(feed(esc, rules, 600, hit, true, 61000), []);
    assert.equal(esc.level, 2);
    feed(esc, rules, 600, null, true, 700000);
    assert.equal(esc.level, 2);
  });

  await t.test('the ladder survives a save', () => {
    const esc = R.newEscalation();
    feed(esc, rules, 61, hit);
    const back = R.restoreEscalation(JSON.parse(JSON.stringify(esc)));
    assert.equal(R.escalate(back, rules, 121000, hit, false).action, 'flash');
    assert.deepEqual(R.restoreEscalation('junk'), R.newEscalation());
  });
});
