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

// Runs `script` 100 ms after load and returns what the page posted and threw.
// Whatever it posted must be in the protocol table.
function load({ boot, hq, time, script = '', size = '440,740' }) {
  const stub = `<base href="${pathToFileURL(pageDir + '/').href}"><script>
    window.__posted = []; window.__errors = [];
    window.addEventListener('error', function (e) { window.__errors.push(String(e.message)); });
    window.webkit = { messageHandlers: { tavik: { postMessage: function (m) {
      if (typeof m !== 'string') window.__errors.push('posted a non-text message');
      window.__posted.push(JSON.parse(m)); } } } };
    ${boot === undefined ? '' : 'window.TAVIK_BOOT=' + JSON.stringify(boot) + ';'}
    ${hq === undefined ? '' : 'window.TAVIK_HQ=' + JSON.stringify(hq) + ';'}
    ${time === undefined ? '' : 'window.TAVIK_TIME=' + JSON.stringify(time) + ';'}
    </script>`;
  const probe = `<script>setTimeout(function () { try { ${script} } catch (e) { window.__errors.push(String(e)); } }, 100);
    setTimeout(function () { var o = document.createElement('output'); o.id = 'probe';
      o.textContent = JSON.stringify({ posted: window.__posted, errors: window.__errors,
        card: (document.getElementById('card-title') || {}).textContent || null,
        dojo: !document.getElementById('dojo').hidden, w: innerWidth, h: innerHeight, tavik: Object.keys(window.TAVIK || {}).sort() });
      document.body.appendChild(o); }, 900);</script>`;
  const html = readFileSync(join(pageDir, 'ostrel.html'), 'utf8').replace('<head>', '<head>' + stub).replace('</body>', probe + '</body>');
  const file = join(dir, 'p' + Math.random().toString(36).slice(2) + '.html');
  writeFileSync(file, html);
  const out = execFileSync(browser, ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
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

test('hiding the tavik leaves nothing clickable', opts, () => {
  const r = load({ boot: { v: 1, welcomed: true }, script: `TAVIK.menu('hide')` });
  assert.deepEqual(r.posted.filter((m) => m.t === 'hits').pop().rects, []);
});

test('a block survives a reload and coaching reaches the host', opts, () => {
  const now = Date.now();
  const boot = { v: 1, welcomed: true, session: { since: now - 60000, task: { title: 'Essay' }, project: 'w', mins: 25,
    block: { phase: 'run', s: now - 60000, planned: 25 * 60000 } } };
  const r = load({ boot, script: `TAVIK.activity({app:'Steam',bundle:'steam',url:'',title:'',browser:false,scrollStreak:0,idle:0})` });
  assert.deepEqual(r.errors, []);
  const types = r.posted.map((m) => m.t);
  assert.ok(!types.includes('timelog'));
  assert.ok(types.includes('save'), 'the nudge is saved');
  const saved = r.posted.filter((m) => m.t === 'save').pop().state;
  assert.equal(saved.session.block.nudges, 1);
});
