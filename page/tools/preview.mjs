// Renders the coach page in headless Chromium with a stand-in host, for a
// look at each view without the native app:
//   node tools/preview.mjs [outdir] [scenario...]
// Writes <outdir>/<scenario>.png (default outdir /tmp/ostrel-preview).
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = resolve(here, '..');
const outDir = resolve(process.argv[2] || '/tmp/ostrel-preview');
const wanted = process.argv.slice(3);

const DAY = 86400000;
const now = Date.now();
const blocks = [];
for (let d = 0; d < 9; d++) {
  for (let i = 0; i < (d % 3) + 1; i++) {
    const s = now - d * DAY - (i + 1) * 3 * 3600000;
    blocks.push({ s, e: s + 25 * 60000, p: ['web', 'ops', 'writing'][i % 3], task: ['Ship pricing page', 'Inbox zero', 'Draft essay'][i % 3],
      planned: 25 * 60000, focused: 25 * 60000, completed: true });
  }
}
blocks.sort((a, b) => a.s - b.s);
const hq = { asOf: now, focus: [
  { id: 't1', title: 'Ship the pricing page', project: 'proj-web', priority: 'high', due: '', projectName: 'Website' },
  { id: 't2', title: 'Reply to the investors', project: 'proj-ops', priority: 'critical', due: '2020-01-01', projectName: 'Ops', short: 'INV' }],
  todo: [{ id: 't3', title: 'Fix the onboarding email', project: 'proj-web', priority: 'high', due: '' }] };
const time = { projects: [{ key: 'web', name: 'Website' }, { key: 'ops', name: 'Operations' }, { key: 'writing', name: 'Writing' }] };
const withPath = { v: 1, welcomed: true, blocks, carry: { focused: 6 * 3600000, blocks: 14, projects: { web: 6 * 3600000 }, days: {} } };

const plan = { kind: 'plan', total: 3, moves: [
  { name: 'invoice.pdf', from: '/h/Desktop/invoice.pdf', fromLabel: 'Desktop', dest: '/h/Downloads/📄 Docs/invoice.pdf', to: 'Downloads/📄 Docs', note: '' },
  { name: 'Setup.dmg', from: '/h/Downloads/Setup.dmg', fromLabel: 'Downloads', dest: '/h/Downloads/🗂 To Review/Setup.dmg', to: 'Downloads/🗂 To Review', note: 'installer' },
  { name: 'cat.png', from: '/h/Downloads/cat.png', fromLabel: 'Downloads', dest: '/h/Downloads/📸 Images/cat.png', to: 'Downloads/📸 Images', note: '' }],
  left: { music: 4, folders: 2, recent: 1 } };

const scenarios = {
  welcome: { boot: null, hq: { asOf: now, focus: [], todo: [] }, time: {} },
  companion: { boot: { v: 1, welcomed: true }, hq, time, run: `TAVIK.activity({app:'Code',appId:'code',url:'',title:'x',browser:false,scrollStreak:0,idle:0});OstrelCoach.bubble('The pond is still. What will you work on?');OstrelCoach.emit('render');` },
  home: { boot: withPath, hq, time, run: `TAVIK.menu('open')` },
  setup: { boot: { v: 1, welcomed: true }, hq, time: { ...time, running: { p: 'ops', s: now - 1800000 } }, run: `OstrelCoach.startSession()` },
  'setup-empty': { boot: { v: 1, welcomed: true }, hq: { asOf: now, focus: [], todo: [] }, time: {}, run: `OstrelCoach.startSession()` },
  dojo: { boot: { v: 1, welcomed: true }, hq, time, size: '1280,800', run: `OstrelCoach.startSession();OstrelCoach.setDraft({taskId:'t1'});OstrelCoach.beginFromDraft()` },
  block: { boot: { v: 1, welcomed: true, session: { since: now - 600000, count: 0, ms: 0, task: { id: 't1', title: 'Ship the pricing page', hq: true }, project: 'web', mins: 25,
    block: { phase: 'run', s: now - 7 * 60000, planned: 25 * 60000, pausedMs: 0, pausedSince: null, esc: {}, nudges: 1 } } }, hq, time,
    run: `TAVIK.activity({app:'Firefox',appId:'firefox',url:'https://www.youtube.com/watch?v=1',title:'Cats - YouTube',browser:true,scrollStreak:0,idle:0})` },
  'block-card': { boot: { v: 1, welcomed: true, session: { since: now - 600000, count: 0, ms: 0, task: { id: 't1', title: 'Ship the pricing page', hq: true }, project: 'web', mins: 25,
    block: { phase: 'run', s: now - 7 * 60000, planned: 25 * 60000, pausedMs: 0, pausedSince: null, esc: {}, nudges: 1 } } }, hq, time, run: `TAVIK.menu('open')` },
  done: { boot: { v: 1, welcomed: true, blocks: blocks.slice(0, 2), session: { since: now - 3600000, count: 0, ms: 0, task: { id: 't1', title: 'Ship the pricing page', hq: true }, project: 'web', mins: 25,
    block: { phase: 'run', s: now - 26 * 60000, planned: 25 * 60000, pausedMs: 0, pausedSince: null, esc: {}, nudges: 0 } } }, hq, time },
  rules: { boot: { v: 1, welcomed: true }, hq, time, run: `TAVIK.activity({app:'Firefox',appId:'firefox',url:'https://news.example.org/x',title:'News',browser:true,scrollStreak:0,idle:0});TAVIK.menu('rules')` },
  path: { boot: withPath, hq, time, run: `TAVIK.menu('path')` },
  tidy: { boot: { v: 1, welcomed: true }, hq, time, run: `TAVIK.menu('tidy');TAVIK.files(${JSON.stringify(plan)})` },
  'tidy-run': { boot: { v: 1, welcomed: true }, hq, time, run: `TAVIK.menu('tidy');TAVIK.files(${JSON.stringify({ kind: 'run', moved: plan.moves.slice(0, 2), failed: [{ ...plan.moves[2], error: 'a file with that name appeared' }], left: plan.left, report: '/w/00_ADMIN/ostrel/organizer/files-tidy-2026-01-01-1200.md', reportPath: '/w/00_ADMIN/ostrel/organizer/files-tidy-2026-01-01-1200.md' })})` },
  sweep: { boot: { v: 1, welcomed: true }, hq, time, run: `TAVIK.sweep({title:'Inbox sweep, Monday',date:'2026-12-14',items:[{title:'Call the bank'},{title:'Renew passport https://example.org/passport'},'Book dentist']},true)` },
  whack: { boot: { v: 1, welcomed: true }, hq, time, size: '1280,800', budget: 1700, run: `OstrelCoach.startWhack();OstrelCoach.emit('render')` },
  'bottom-left': { boot: { v: 1, welcomed: true, corner: 'bl' }, hq, time, run: `TAVIK.menu('path')` },
  'break-screen': { boot: { v: 1, welcomed: true, rules: { breakScreen: true } }, hq, time, size: '1280,800',
    run: `OstrelCoach.startSession();OstrelCoach.setDraft({taskId:'t1'});OstrelCoach.teaBreak()` },
  'block-card-dark': { boot: { v: 1, welcomed: true, session: { since: now - 600000, count: 0, ms: 0, task: { id: 't1', title: 'Ship the pricing page', hq: true }, project: 'web', mins: 25,
    block: { phase: 'run', s: now - 7 * 60000, planned: 25 * 60000, pausedMs: 0, pausedSince: null, esc: {}, nudges: 1 } } }, hq, time, scheme: 'dark', run: `TAVIK.menu('open')` },
  'path-de': { boot: withPath, hq, time, lang: 'de', run: `TAVIK.menu('path')` },
  'rules-de': { boot: { v: 1, welcomed: true }, hq, time, lang: 'de', run: `TAVIK.menu('rules')` }
};

mkdirSync(outDir, { recursive: true });
const html = readFileSync(join(pageDir, 'ostrel.html'), 'utf8');
for (const [name, sc] of Object.entries(scenarios)) {
  if (wanted.length && !wanted.includes(name)) continue;
  const stub = `<base href="${pathToFileURL(pageDir + '/').href}"><script>
    window.__posted = [];
    window.webkit = { messageHandlers: { tavik: { postMessage: function (m) { window.__posted.push(m); } } } };
    ${sc.boot ? 'window.TAVIK_BOOT=' + JSON.stringify(sc.boot) + ';' : ''}
    window.TAVIK_HQ=${JSON.stringify(sc.hq)};
    window.TAVIK_TIME=${JSON.stringify(sc.time)};
    ${sc.lang ? `window.TAVIK_LOCALE='${sc.lang}-DE';window.TAVIK_CATALOG=${readFileSync(join(pageDir, 'locale', sc.lang + '.json'), 'utf8')};` : ''}
    document.documentElement.style.background = '#5d6f7a';
    </script>`;
  const run = sc.run ? `<script>addEventListener('load', function () { setTimeout(function(){${sc.run}}, 50); });</script>` : '';
  const file = join(outDir, name + '.html');
  writeFileSync(file, html.replace('<head>', '<head>' + stub).replace('</body>', run + '</body>'));
  execFileSync('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--hide-scrollbars', '--allow-file-access-from-files', ...(sc.scheme === 'dark' ? ['--blink-settings=preferredColorScheme=0'] : []), `--virtual-time-budget=${sc.budget || 3000}`,
    `--window-size=${sc.size || '440,740'}`, `--screenshot=${join(outDir, name + '.png')}`, pathToFileURL(file).href],
    { stdio: 'ignore' });
  console.log(join(outDir, name + '.png'));
}
