// Loads the real page in headless Chromium with a stand-in host and checks
// what it posts. Skipped where no Chromium is installed.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { table, messageProblems } from './protocol.mjs';

const pageDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const browser = ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'].find(existsSync);
const dir = mkdtempSync(join(tmpdir(), 'ostrel-page-'));

// Runs `script` 100 ms after load (the page's modules run before the load event) and returns what the page posted and threw,
// and, as `probe`, the value of the expression `probe` 800 ms later.
// Whatever it posted must be in the protocol table. `globals` are more boot globals.
function load({ boot, hq, time, script = '', size = '440,740', globals = {}, probe: look = 'null', scheme }) {
  const stub = `<base href="${pathToFileURL(pageDir + '/').href}"><script>
    window.__posted = []; window.__errors = [];
    window.addEventListener('error', function (e) { window.__errors.push(String(e.message)); });
    window.webkit = { messageHandlers: { tavik: { postMessage: function (m) {
      if (typeof m !== 'string') window.__errors.push('posted a non-text message');
      window.__posted.push(JSON.parse(m)); } } } };
    ${boot === undefined ? '' : 'window.TAVIK_BOOT=' + JSON.stringify(boot) + ';'}
    ${hq === undefined ? '' : 'window.TAVIK_HQ=' + JSON.stringify(hq) + ';'}
    ${time === undefined ? '' : 'window.TAVIK_TIME=' + JSON.stringify(time) + ';'}
    ${Object.entries(globals).map(([k, v]) => `window.${k}=${JSON.stringify(v)};`).join('')}
    </script>`;
  const probe = `<script>addEventListener('load', function () {
    setTimeout(function () { try { ${script} } catch (e) { window.__errors.push(String(e)); } }, 100);
    setTimeout(function () { var o = document.createElement('output'); o.id = 'probe';
      o.textContent = JSON.stringify({ posted: window.__posted, errors: window.__errors,
        card: (document.getElementById('card-title') || {}).textContent || null,
        dojo: !document.getElementById('dojo').hidden, w: innerWidth, h: innerHeight, tavik: Object.keys(window.TAVIK || {}).sort(),
        boxes: ['card', 'bubble', 'badge', 'frog', 'corner'].reduce(function (o, id) {
          var el = document.getElementById(id), r = el && !el.hidden && !el.classList.contains('unseen') && el.getBoundingClientRect();
          o[id] = r && r.width > 0 ? [r.left, r.top, r.width, r.height] : null; return o; }, {}),
        said: (document.querySelector('#card .say') || {}).textContent || null,
        ask: (document.querySelector('#card .ask') || {}).textContent || null, probe: (function () { return ${look}; })() });
      document.body.appendChild(o); }, 900); });</script>`;
  const html = readFileSync(join(pageDir, 'ostrel.html'), 'utf8').replace('<head>', '<head>' + stub).replace('</body>', probe + '</body>');
  const file = join(dir, 'p' + Math.random().toString(36).slice(2) + '.html');
  writeFileSync(file, html);
  const out = execFileSync(browser, ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    ...(scheme ? [`--blink-settings=preferredColorScheme=${scheme === 'dark' ? 0 : 1}`] : []),
    '--allow-file-access-from-files', '--virtual-time-budget=2000', `--window-size=${size}`, '--dump-dom', pathToFileURL(file).href],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 30000 });
  const m = /<output id="probe">([\s\S]*?)<\/output>/.exec(out);
  assert.ok(m, 'the page finished loading');
  const r = JSON.parse(m[1].replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&'));
  assert.deepEqual(r.posted.flatMap(messageProblems), []);
  return r;
}

const opts = { skip: browser ? false : 'no Chromium installed' };

test('with no boot globals at all the page starts, reports its areas and says ready', opts, () => {
  const r = load({});
  assert.deepEqual(r.errors, []);
  assert.deepEqual(r.tavik, Object.keys(table.calls).map((n) => n.replace(/^TAVIK\./, '')).sort());
  const types = r.posted.map((m) => m.t);
  assert.ok(types.includes('ready'));
  const hits = r.posted.filter((m) => m.t === 'hits').pop();
  assert.ok(hits.rects.length >= 1);
  for (const [x, y, w, h] of hits.rects) {
    assert.ok(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= r.w && y + h <= r.h, JSON.stringify([x, y, w, h]));
  }
  assert.equal(r.card, 'Meet your tavik');
});

test('menu keys open their views and the dojo takes the whole viewport', opts, () => {
  const boot = { v: 1, welcomed: true };
  for (const [key, title] of [['rules', 'House rules'], ['path', 'Your path'], ['open', 'Home'], ['tidy', 'Tidy my files']]) {
    const r = load({ boot, hq: { asOf: 1, focus: [], todo: [] }, time: {}, script: `TAVIK.menu(${JSON.stringify(key)})` });
    assert.deepEqual(r.errors, [], key);
    assert.equal(r.card, title, key);
  }
  const r = load({ boot, size: '1280,800', script: `TAVIK.menu('dojo')` });
  assert.equal(r.dojo, true);
  assert.deepEqual(r.posted.filter((m) => m.t === 'hits').pop().rects, [[0, 0, r.w, r.h]]);
});

test('hiding the tavik leaves nothing clickable, even when a card comes up meanwhile', opts, () => {
  for (const then of ['', `TAVIK.sweep({ title: 'Inbox' }, true)`, `TAVIK.files({ kind: 'plan', total: 0, moves: [], left: {} })`]) {
    const r = load({ boot: { v: 1, welcomed: true }, script: `TAVIK.menu('hide');` + then });
    assert.deepEqual(r.errors, [], then);
    assert.deepEqual(r.posted.filter((m) => m.t === 'hits').pop().rects, [], then);
    assert.equal(r.card, null, then);
  }
  // Opening a card shows the tavik again, so the card takes clicks.
  const r = load({ boot: { v: 1, welcomed: true }, script: `TAVIK.menu('hide'); TAVIK.menu('path')` });
  assert.equal(r.card, 'Your path');
  assert.ok(r.posted.filter((m) => m.t === 'hits').pop().rects.length >= 3);
});

test('a block survives a reload and coaching reaches the host', opts, () => {
  const now = Date.now();
  const boot = { v: 1, welcomed: true, session: { since: now - 60000, task: { title: 'Essay' }, project: 'w', mins: 25,
    block: { phase: 'run', s: now - 60000, planned: 25 * 60000 } } };
  const r = load({ boot, script: `TAVIK.activity({app:'Steam',appId:'steam',url:'',title:'',browser:false,scrollStreak:0,idle:0})` });
  assert.deepEqual(r.errors, []);
  const types = r.posted.map((m) => m.t);
  assert.ok(!types.includes('timelog'));
  assert.ok(types.includes('save'), 'the nudge is saved');
  const saved = r.posted.filter((m) => m.t === 'save').pop().state;
  assert.equal(saved.session.block.nudges, 1);
});

test('during the whack the page reports where the leaping tavik is, and only that', opts, () => {
  const now = Date.now();
  const block = { phase: 'run', s: now - 300000, planned: 25 * 60000, esc: { level: 3, lastStepAt: now - 120000 } };
  const boot = { v: 1, welcomed: true, session: { since: now - 300000, task: { title: 'Essay' }, mins: 25, block } };
  const r = load({ boot, size: '1280,800',
    script: `TAVIK.activity({app:'Steam',appId:'steam',url:'',title:'',browser:false,scrollStreak:0,idle:0})` });
  assert.deepEqual(r.errors, []);
  const start = r.posted.findIndex((m) => m.t === 'whack' && m.on);
  assert.ok(start >= 0, 'the whack began');
  const leap = r.posted.slice(start).filter((m) => m.t === 'hits').map((m) => m.rects).filter((rects) => rects.length);
  // It leaps from the corner it rests in.
  assert.deepEqual(leap[0], [[r.w - 170, r.h - 160, 160, 150]]);
  for (const rects of leap) {
    // The frog at its largest with its lead, and the word beside it, however
    // far behind the page falls: never the whole screen.
    const area = rects.reduce((a, [, , w, h]) => a + w * h, 0);
    assert.ok(area > 0 && area < r.w * r.h / 4, JSON.stringify(rects));
  }
});

const overlap = (a, b) => !a || !b ? 0
  : Math.max(0, Math.min(a[0] + a[2], b[0] + b[2]) - Math.max(a[0], b[0])) * Math.max(0, Math.min(a[1] + a[3], b[1] + b[3]) - Math.max(a[1], b[1]));

test('nothing the tavik shows covers an open card', opts, () => {
  const now = Date.now();
  const long = 'Rewrite the onboarding email sequence so that every message has one clear ask and one link';
  const session = { since: now - 60000, task: { title: long }, project: '', mins: 25,
    block: { phase: 'run', s: now - 60000, planned: 25 * 60000 } };
  const boot = { v: 1, welcomed: true, session };
  const views = [
    ['task done on a long title', boot, `TAVIK.menu('done')`],
    ['the block card with a word from Master Tolm', boot, `TAVIK.menu('open')`],
    ['your path', boot, `TAVIK.menu('path')`],
    ['the rules', boot, `TAVIK.menu('rules')`],
    ['the welcome', undefined, '']
  ];
  for (const corner of ['br', 'bl']) {
    for (const [name, b, script] of views) {
      // Measured at rest: an entrance animation still under way moves the card.
      const still = `var st = document.createElement('style'); st.textContent = '*{animation:none!important}'; document.head.appendChild(st);`;
      const r = load({ boot: b && { ...b, corner }, script: still + script });
      assert.deepEqual(r.errors, [], name);
      assert.ok(r.boxes.card, `${name}: no card`);
      for (const other of ['bubble', 'badge', 'frog', 'corner']) {
        assert.equal(overlap(r.boxes.card, r.boxes[other]), 0, `${name} (${corner}): the ${other} covers the card ${JSON.stringify(r.boxes)}`);
      }
      assert.equal(overlap(r.boxes.bubble, r.boxes.corner), 0, `${name} (${corner}): the corner button on the bubble`);
    }
  }
  // The word that came with the card is its first line, the long title shortened.
  const r = load({ boot, script: `TAVIK.menu('done')` });
  assert.match(r.said, /…/);
  assert.ok(!r.said.includes(long), r.said);
});

test('closing the rules with unsaved changes asks first', opts, () => {
  const boot = { v: 1, welcomed: true };
  const edit = `TAVIK.menu('rules'); var t = document.getElementById('r-sites'); t.value += '\\nexample.org';`;
  const esc = `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`;
  const cases = [
    ['Esc with an edit asks', edit + esc, 'House rules', /Keep editing.*Discard/],
    ['× with an edit asks', edit + `document.querySelector('#card .x').click();`, 'House rules', /Keep editing.*Discard/],
    ['Discard closes without saving', edit + esc + `document.querySelectorAll('#card .ask .btn')[1].click();`, null, null],
    ['Esc without an edit just closes', `TAVIK.menu('rules');` + esc, null, null],
    ['Restore defaults asks first', `TAVIK.menu('rules'); document.getElementById('rules-reset').click();`, 'House rules', /Replace all your rules/]
  ];
  for (const [name, script, card, ask] of cases) {
    const r = load({ boot, script });
    assert.deepEqual(r.errors, [], name);
    assert.equal(r.card, card, name);
    if (ask) assert.match(r.ask, ask, name); else assert.equal(r.ask, null, name);
    const saved = r.posted.filter((m) => m.t === 'save').pop();
    assert.ok(!saved || !saved.state.rules.sites.includes('example.org'), `${name}: the edit was saved`);
  }
});

// Steps run one after another, 150 ms apart, so that each change is drawn
// (and its focus moved) before the next.
const steps = (...fns) => `(function (steps) { (function next(i) { if (i < steps.length) { steps[i](); setTimeout(function () { next(i + 1); }, 150); } })(0); })([${fns.map((f) => `function () { ${f} }`).join(',')}]);`;

const runningBoot = (extra = {}) => {
  const now = Date.now();
  return { v: 1, welcomed: true, session: { since: now - 60000, task: { title: 'Essay' }, project: '', mins: 25,
    block: { phase: 'run', s: now - 60000, planned: 25 * 60000 }, ...extra } };
};

test('the keyboard stays in the card when it changes', opts, () => {
  const pause = load({ boot: runningBoot(), probe: 'window.__seen',
    script: steps(`window.__seen = []; TAVIK.menu('open');`,
      `var p = document.getElementById('pause'); p.focus(); p.click();`,
      `__seen.push(document.activeElement.id); document.getElementById('resume').click();`,
      `__seen.push(document.activeElement.id);`) });
  assert.deepEqual(pause.errors, []);
  assert.deepEqual(pause.probe, ['resume', 'pause']);

  // A break that ends, by its clock or by the user, hands the keyboard to the next card's first control.
  const where = `[document.getElementById('card-title').textContent, document.activeElement.id]`;
  const onBreak = `OstrelCoach.startSession(); OstrelCoach.teaBreak();`;
  for (const [name, script] of [
    ['by its clock', steps(onBreak, `document.getElementById('break-skip').focus();
      OstrelCoach.state.session.brk.until = Date.now() + 200; OstrelCoach.emit('render');`)],
    ['by Back to work', steps(onBreak, `var b = document.getElementById('break-skip'); b.focus(); b.click();`)]]) {
    const r = load({ boot: { v: 1, welcomed: true }, script, probe: where });
    assert.deepEqual(r.errors, [], name);
    assert.deepEqual(r.probe, ['Next block', 'task-text'], name);
  }

  // A card that closes gives the keyboard to the frog, not to nowhere.
  const closed = load({ boot: { v: 1, welcomed: true }, probe: 'document.activeElement.id',
    script: steps(`TAVIK.menu('path');`, `document.querySelector('#card .x').focus(); document.querySelector('#card .x').click();`) });
  assert.equal(closed.probe, 'frog');
});

test('Master Tolm\'s bubble is one live region from the start, its words changed in place', opts, () => {
  const r = load({ boot: { v: 1, welcomed: true }, probe: 'window.__seen',
    script: steps(`var b = document.getElementById('bubble'); b.__mark = 1;
        window.__seen = [b.getAttribute('aria-live'), b.getAttribute('role'), b.isConnected, b.textContent.indexOf('Master Tolm') >= 0];
        TAVIK.menu('end');`,
      `var b = document.getElementById('bubble'); __seen.push(b.__mark, b.querySelector('.said').textContent); b.querySelector('.said').__mark = 1;
        TAVIK.menu('done');`,
      `var b = document.getElementById('bubble'); __seen.push(b.__mark, b.querySelector('.said').__mark, b.querySelector('.said').textContent);`) });
  assert.deepEqual(r.errors, []);
  // Present and polite before anything is said, then the same element and the same words' span each time.
  assert.deepEqual(r.probe, ['polite', 'status', true, true,
    1, 'No session is running. Click your tavik to start one.', 1, 1, 'No task is picked yet. Press Ctrl+Alt+B to choose one.']);
});

test('no accessible name begins with, or holds, an emoji', opts, () => {
  // Every card of a running session, its dojo and the break screen, with their buttons, links and fields.
  const names = `(function () {
    var out = [];
    function name(el) {
      if (el.getAttribute('aria-label')) return el.getAttribute('aria-label');
      var ids = el.getAttribute('aria-labelledby');
      if (ids) return ids.split(' ').map(function (id) { var x = document.getElementById(id); return x ? text(x) : ''; }).join(' ');
      return text(el);
    }
    function text(el) {
      var c = el.cloneNode(true);
      Array.prototype.forEach.call(c.querySelectorAll('[aria-hidden="true"]'), function (x) { x.remove(); });
      return c.textContent.trim();
    }
    function scan(view) {
      document.querySelectorAll('button, a[href], [role], input, select, h2').forEach(function (el) {
        if (el.closest('[aria-hidden="true"]') || el.closest('[hidden]')) return;
        out.push([view, el.tagName + '#' + el.id, name(el)]);
      });
    }
    var c = window.OstrelCoach;
    ['home', 'setup', 'block', 'done', 'rules', 'path', 'tidy', 'summary', 'sweep', 'welcome'].forEach(function (k) { c.openCard(k); scan(k); });
    c.closeCard(); c.teaBreak(); scan('break');
    c.setRules({ breakScreen: true }); c.skipBreak(); c.closeCard(); c.teaBreak(); scan('break screen');
    return out;
  })()`;
  const r = load({ boot: runningBoot(), probe: names, size: '1280,800' });
  assert.deepEqual(r.errors, []);
  assert.ok(r.probe.length > 40, 'the views were scanned');
  const symbol = /\p{Extended_Pictographic}|[\u2190-\u2bff]/u;
  assert.deepEqual(r.probe.filter(([, , n]) => symbol.test(n)), []);
  // The words are still there once the decoration is gone.
  assert.ok(r.probe.some(([view, , n]) => view === 'block' && n === 'Pause'));
});

test('any block length from the setup card; a 40-minute block shows 40:00', opts, () => {
  const r = load({ boot: { v: 1, welcomed: true }, probe: 'window.__seen',
    script: steps(`OstrelCoach.startSession();`,
      `var t = document.getElementById('task-text'); t.value = 'Essay'; t.dispatchEvent(new Event('input', { bubbles: true }));
        var m = document.getElementById('mins-free'); m.value = '4'; m.dispatchEvent(new Event('input', { bubbles: true }));
        window.__seen = [m.getAttribute('aria-invalid')];
        m.value = '40'; m.dispatchEvent(new Event('input', { bubbles: true })); __seen.push(m.getAttribute('aria-invalid'));
        document.getElementById('begin').click();`,
      `TAVIK.hotkey('block'); TAVIK.menu('open'); __seen.push(document.querySelector('#card .big').textContent);`) });
  assert.deepEqual(r.errors, []);
  assert.deepEqual(r.probe, ['true', 'false', '40:00']);
});

test('the panel follows the desktop\'s light or dark preference', opts, () => {
  const colours = `(function () { var s = getComputedStyle(document.getElementById('card')); return [s.backgroundColor, s.color]; })()`;
  const [dark, light] = ['dark', 'light'].map((scheme) => load({ boot: { v: 1, welcomed: true }, script: `TAVIK.menu('path')`, probe: colours, scheme }));
  assert.deepEqual(dark.probe, ['rgb(15, 36, 27)', 'rgb(238, 247, 240)']);
  assert.deepEqual(light.probe, ['rgb(247, 250, 245)', 'rgb(16, 36, 26)']);
});

test('under de-DE the page is German: its texts, its weekdays, its language', opts, () => {
  const catalog = JSON.parse(readFileSync(join(pageDir, 'locale/de.json'), 'utf8'));
  const texts = `(function () {
    var out = [], c = window.OstrelCoach;
    ['home', 'setup', 'block', 'done', 'rules', 'path', 'tidy', 'summary', 'welcome', 'break'].forEach(function (k) {
      c.openCard(k);
      var walk = document.createTreeWalker(document.getElementById('stage'), NodeFilter.SHOW_TEXT);
      for (var n = walk.nextNode(); n; n = walk.nextNode()) if (n.textContent.trim()) out.push([k, n.textContent.trim()]);
      document.querySelectorAll('[aria-label], [placeholder], [title]').forEach(function (el) {
        ['aria-label', 'placeholder', 'title'].forEach(function (a) { if (el.getAttribute(a)) out.push([k, el.getAttribute(a)]); });
      });
    });
    c.openCard('path');
    return { lang: document.documentElement.lang, texts: out,
      week: Array.prototype.map.call(document.querySelectorAll('.week > div'), function (d) { return d.lastChild.textContent; }) };
  })()`;
  const r = load({ boot: runningBoot(), globals: { TAVIK_LOCALE: 'de-DE', TAVIK_CATALOG: catalog }, probe: texts });
  assert.deepEqual(r.errors, []);
  assert.equal(r.probe.lang, 'de-DE');
  assert.equal(r.probe.week.pop(), 'Heute');
  const german = ['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So'];
  assert.deepEqual(r.probe.week.filter((d) => !german.includes(d.replace(/\.$/, ''))), []);
  // No text shown is an English one that has a German translation of its own.
  const english = r.probe.texts.filter(([, x]) => catalog[x] && catalog[x] !== x);
  assert.deepEqual(english, []);
  assert.ok(r.probe.texts.some(([, x]) => x === 'Dein Weg'));
});

test('the house rules say where Do Not Disturb is not available, and switch it off at once where it is', opts, () => {
  const look = `(function () { var d = document.getElementById('r-dnd'); d.click();
    return [d.getAttribute('aria-disabled'), d.checked, document.getElementById('r-dnd-hint').textContent]; })()`;
  const none = load({ boot: runningBoot(), globals: { TAVIK_DO_NOT_DISTURB: { available: false, how: null } },
    script: `TAVIK.menu('rules')`, probe: look });
  assert.deepEqual(none.errors, []);
  assert.deepEqual(none.probe.slice(0, 2), ['true', false], 'a click does not tick it');
  assert.match(none.probe[2], /^Not available on this desktop/);
  assert.deepEqual(none.posted.filter((m) => m.t === 'doNotDisturb'), []);

  const gnome = load({ boot: runningBoot(), globals: { TAVIK_DO_NOT_DISTURB: { available: true, how: 'gnome' } },
    script: steps(`TAVIK.menu('rules')`, `document.getElementById('r-dnd').click(); document.getElementById('rules-save').click();`) });
  assert.deepEqual(gnome.errors, []);
  assert.deepEqual(gnome.posted.filter((m) => m.t === 'doNotDisturb').map((m) => m.on), [true, false]);
  assert.equal(gnome.posted.filter((m) => m.t === 'save').pop().state.rules.dnd, false);
});
