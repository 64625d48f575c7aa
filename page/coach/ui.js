// The panel's view: draws the coach's state, reports clickable areas to the
// host, and turns clicks and keys into coach actions. It reads the coach's
// state freely but changes it only through the coach's methods, so every
// change is saved and redrawn the same way.
(function (root) {
  'use strict';
  var O = root.Ostrel, U = O.util, P = O.path, H = O.hq, T = O.tidy, R = O.rules, S = O.store, I = O.i18n;
  var doc = root.document;
  I.setup(root.TAVIK_CATALOG, root.TAVIK_LOCALE);
  if (I.lang()) doc.documentElement.lang = I.lang();

  function post(msg) {
    try {
      var h = root.webkit && root.webkit.messageHandlers && root.webkit.messageHandlers.tavik;
      if (h) h.postMessage(JSON.stringify(msg));
    } catch (e) { /* no host: a plain browser preview */ }
  }

  // A short two-note chime made on the spot: nothing to fetch, and the panel
  // may play sound without a gesture. A page that cannot make sound stays
  // quiet; the flash and the spoken line still mark the end.
  var audio = null;
  function chime() {
    try {
      var Ctx = root.AudioContext || root.webkitAudioContext;
      if (!Ctx) return;
      audio = audio || new Ctx();
      if (audio.state === 'suspended' && audio.resume) audio.resume();
      var t0 = audio.currentTime + 0.02;
      [[880, 0], [1318.5, 0.18]].forEach(function (note) {
        var osc = audio.createOscillator(), gain = audio.createGain();
        osc.type = 'sine';
        osc.frequency.value = note[0];
        var at = t0 + note[1];
        gain.gain.setValueAtTime(0.0001, at);
        gain.gain.exponentialRampToValueAtTime(0.25, at + 0.02);
        gain.gain.exponentialRampToValueAtTime(0.0001, at + 0.9);
        osc.connect(gain);
        gain.connect(audio.destination);
        osc.start(at);
        osc.stop(at + 1);
      });
    } catch (e) { /* no audio device: the other cues carry the end */ }
  }

  // The host's monotonic clock at load, counted on by the page's own, which
  // starts with the load. Without it each load is a clock of its own.
  var hostClock = root.TAVIK_CLOCK && typeof root.TAVIK_CLOCK.mono === 'number' ? root.TAVIK_CLOCK : { mono: 0, boot: '' };
  function make(boot) {
    return new O.coach.Coach({ post: post, chime: chime, now: function () { return Date.now(); },
      mono: function () { return hostClock.mono + root.performance.now(); }, bootId: U.str(hostClock.boot),
      boot: boot, hq: root.TAVIK_HQ, time: root.TAVIK_TIME, dnd: root.TAVIK_DO_NOT_DISTURB });
  }
  var coach;
  // A saved state this version cannot read must not leave the user without a
  // coach: start fresh (the next save replaces it).
  try { coach = make(root.TAVIK_BOOT); } catch (e) { coach = make(null); }
  root.TAVIK = coach.bridge();
  root.OstrelCoach = coach;

  var reduced = root.matchMedia ? root.matchMedia('(prefers-reduced-motion: reduce)') : { matches: false };

  // --- DOM helper -----------------------------------------------------------

  var PROPS = { value: 1, checked: 1, selected: 1, disabled: 1, hidden: 1 };
  function h(tag, attrs) {
    var el = doc.createElement(tag);
    attrs = attrs || {};
    Object.keys(attrs).forEach(function (k) {
      var v = attrs[k];
      if (v === null || v === undefined || v === false && !PROPS[k]) return;
      if (k.slice(0, 2) === 'on') el.addEventListener(k.slice(2), v);
      else if (k === 'class') el.className = v;
      else if (PROPS[k]) el[k] = v;
      else el.setAttribute(k, v === true ? '' : v);
    });
    for (var i = 2; i < arguments.length; i++) add(el, arguments[i]);
    return el;
  }
  function add(el, kid) {
    if (kid === null || kid === undefined || kid === false) return;
    if (Array.isArray(kid)) { kid.forEach(function (k) { add(el, k); }); return; }
    el.appendChild(kid.nodeType ? kid : doc.createTextNode(String(kid)));
  }
  function btn(label, onclick, cls, extra) {
    return h('button', Object.assign({ type: 'button', class: 'btn ' + (cls || ''), onclick: onclick }, extra || {}), decorated(label));
  }
  // A leading symbol ("☕ Tea break") is decoration: a screen reader says
  // the words, never "hot beverage".
  var LEAD = /^([\u2190-\u2bff\u2600-\u27bf]|\p{Extended_Pictographic})\ufe0f?\s+/u;
  function decorated(label) {
    var m = typeof label === 'string' ? LEAD.exec(label) : null;
    return m ? [h('span', { class: 'ico', 'aria-hidden': 'true' }, m[1]), ' ', label.slice(m[0].length)] : label;
  }
  // Names and titles the user or their tools wrote, in any script: each
  // takes its own direction and leaves the sentence around it alone.
  function userText(text) { return h('bdi', { dir: 'auto' }, text); }
  // A translated sentence with things in it ("Logged to {project}."): each
  // {name} is replaced by its node, wherever the language puts it.
  function words(text, nodes) {
    return text.split(/(\{\w+\})/).map(function (part) {
      var m = /^\{(\w+)\}$/.exec(part);
      return m && nodes[m[1]] !== undefined ? nodes[m[1]] : part;
    }).filter(function (part) { return part !== ''; });
  }
  function svg(markup) { var d = h('span'); d.innerHTML = markup; return d.firstChild; }

  // Addresses in text become links that open in the user's browser.
  function linkify(text) {
    var out = [], re = /https?:\/\/[^\s<>"')]+/g, last = 0, m;
    text = String(text);
    while ((m = re.exec(text))) {
      if (m.index > last) out.push(text.slice(last, m.index));
      out.push(h('a', { href: m[0], class: 'ext' }, m[0]));
      last = m.index + m[0].length;
    }
    if (last < text.length) out.push(text.slice(last));
    return out;
  }

  var $ = function (id) { return doc.getElementById(id); };
  var els = { stage: $('stage'), dojo: $('dojo'), whack: $('whack'), card: $('card'), dock: $('dock'),
    frog: $('frog'), bubble: $('bubble'), badge: $('badge'), corner: $('corner'), tip: $('tip') };
  els.stage.setAttribute('aria-label', I.t('Ostrel focus coach'));
  els.corner.setAttribute('aria-label', I.t('Move your tavik to the other corner'));

  function beltColor() { return P.beltFor(coach.pathStats().total).belt.color; }

  // --- cards ----------------------------------------------------------------

  function header(title, closable) {
    return h('header', null, h('h2', { id: 'card-title', tabindex: '-1' }, title),
      closable === false ? null : h('button', { type: 'button', class: 'x', 'aria-label': I.t('Close'), title: I.t('Close (Esc)'),
        onclick: function () { closeCard(); } }, '×'));
  }

  // The tray item's own title, as the host's translation shows it.
  function chooseFolder() { return '“' + I.t('Choose CLAUDE folder…') + '”'; }

  function workspaceHint() {
    return h('div', { class: 'note warn small' },
      words(I.t('No tasks from your workspace folder yet. To see them here, choose your workspace folder (the one that holds {file}) from the tray menu: {item}.'),
        { file: h('code', null, 'dashboards/command-center.html'), item: chooseFolder() }),
      ' ', I.t('You can always type a task instead.'));
  }

  // Every card the view can show. `build` makes its content; `key` lists what
  // it shows, and the card is rebuilt only when that changes, so typing in a
  // form is never interrupted by the once-a-second activity; `focus` says what
  // takes the keyboard when it opens: its first control, or, for a card that
  // is there to be read, its title.
  var cards = {};

  function sweepKey() {
    var v = coach.view;
    return [v.sweep && JSON.stringify(v.sweep), v.sweepUnread, coach.state.blocks.length];
  }

  cards.welcome = {
    focus: 'control',
    key: function () { return [H.isEmpty(coach.digest)]; },
    build: function () {
      return [header(I.t('Meet your tavik')),
        h('p', null, I.t('Your tavik is the frog in this corner; click it to open its card. Master Tolm is your coach: what he says appears in the bubble beside the frog, and aloud where your system can speak.')),
        h('ul', null,
          h('li', null, I.t('Start a session and pick one task. The dojo takes the screen for one breath, then you work.')),
          h('li', null, I.t('Break a house rule during a block and Master Tolm nudges you: gently first, louder if you stay.')),
          h('li', null, I.t('When a block ends you hear a chime and the screen flashes once.')),
          h('li', null, words(I.t('{keys} opens your tavik’s card from anywhere; the tray menu has the rest.'),
            { keys: [h('kbd', null, 'Ctrl'), '+', h('kbd', null, 'Alt'), '+', h('kbd', null, 'B')] }))),
        H.isEmpty(coach.digest) ? workspaceHint() : null,
        h('div', { class: 'row' },
          btn(I.t('Start a session'), function () { coach.dismissWelcome(); coach.startSession(); }, 'primary'),
          btn(I.t('Read the house rules'), function () { coach.dismissWelcome('rules'); }),
          btn(I.t('Not now'), function () { coach.dismissWelcome(); }, 'quiet'))];
    }
  };

  cards.home = {
    focus: 'control',
    key: sweepKey,
    build: function () {
      var st = coach.pathStats();
      return [header(I.t('Home')),
        h('p', { class: 'muted' }, [I.t('{belt} belt', { belt: st.belt.belt.name }), I.t('{time} focused', { time: U.hours(st.total) }),
          I.tn(st.today.blocks, '{n} block today', '{n} blocks today')].join(' · ')),
        h('div', { class: 'grid' },
          btn('▶ ' + I.t('Start a session'), function () { coach.startSession(); }, 'primary wide'),
          btn(I.t('Practice a block'), function () { coach.practice(); }),
          btn(I.t('Preview the dojo'), function () { coach.previewDojo(); }),
          btn(I.t('House rules'), function () { coach.openCard('rules'); }),
          btn(I.t('Your path'), function () { coach.openCard('path'); }),
          btn(I.t('Tidy my files'), function () { coach.openTidy(); }),
          coach.view.sweep ? btn((coach.view.sweepUnread ? '● ' : '') + I.t('Inbox sweep'), function () { coach.openCard('sweep'); }) : null),
        h('p', { class: 'hint' }, I.t('Practice runs a {n}-minute block that is not logged.', { n: O.coach.PRACTICE_MINS }))];
    }
  };

  function taskChoices(d) {
    var opts = coach.taskOptions(), now = coach.now();
    if (!opts.length) return [workspaceHint()];
    var list = h('div', { class: 'tasks', role: 'radiogroup', 'aria-label': I.t('Tasks from your workspace folder') });
    var group = null;
    opts.forEach(function (t, i) {
      if (t.group !== group) {
        group = t.group;
        list.appendChild(h('div', { class: 'group' }, group === 'focus' ? I.t('Today’s focus') : I.t('To do')));
      }
      var meta = [H.projectLabel(t, coach.projects), t.priority, t.due ? H.dueText(t.due, now) : ''].filter(Boolean).join(' · ');
      list.appendChild(h('label', { class: 'choice' },
        h('input', { type: 'radio', name: 'task', id: 'task-' + i, value: t.id, checked: d.taskId === t.id,
          onchange: function () { coach.setDraft({ taskId: t.id, text: '' }); render(true); } }),
        h('span', { dir: 'auto' }, H.label(t), meta ? h('span', { class: 'meta' }, meta) : null)));
    });
    return [list];
  }

  cards.setup = {
    focus: 'control',
    // The typed text lives in its input; rebuilding for it would move the caret.
    key: function () {
      var v = coach.view, d = v.draft;
      return [d && [d.taskId, d.project, d.mins].join('|'), v.error,
        coach.taskOptions().map(function (t) { return t.id + t.title; }).join('|'), coach.projects.length, !!coach.state.session];
    },
    build: function () {
      var d = coach.currentDraft();
      var run = coach.running;
      var projSel = h('select', { id: 'project', onchange: function (e) { coach.setDraft({ project: e.target.value }); render(true); } },
        h('option', { value: '', selected: !d.project }, coach.projects.length ? I.t('No project (not in your time log)') : I.t('No projects in your time log')),
        coach.projects.map(function (p) { return h('option', { value: p.key, selected: d.project === p.key, dir: 'auto' }, p.name); }));
      var lengths = h('div', { class: 'seg', role: 'radiogroup', 'aria-labelledby': 'mins-label' },
        S.LENGTHS.map(function (m) {
          return h('label', null, h('input', { type: 'radio', name: 'mins', id: 'mins-' + m, value: String(m), checked: d.mins === m,
            onchange: function () { coach.setDraft({ mins: m }); $('mins-free').value = String(m); } }), h('span', null, I.t('{n} min', { n: m })));
        }));
      var lo = S.BLOCK_MINS[0], hi = S.BLOCK_MINS[1];
      // Any whole number of minutes; the presets follow what is typed.
      var free = h('input', { type: 'number', id: 'mins-free', min: String(lo), max: String(hi), step: '1', value: String(d.mins),
        'aria-describedby': 'mins-hint',
        oninput: function (e) {
          // Half-typed values ("4" on the way to "40") are left alone, not corrected under the caret.
          var n = Number(e.target.value), ok = e.target.value !== '' && n === Math.round(n) && n >= lo && n <= hi;
          e.target.setAttribute('aria-invalid', ok ? 'false' : 'true');
          $('mins-hint').classList.toggle('error', !ok);
          if (!ok) return;
          coach.setDraft({ mins: n });
          Array.prototype.forEach.call(doc.querySelectorAll('input[name=mins]'), function (r) { r.checked = Number(r.value) === n; });
        } });
      return [header(I.t('Next block')),
        h('label', { class: 'field', id: 'task-label' }, I.t('What is this block for?')),
        taskChoices(d),
        h('label', { class: 'field', for: 'task-text' }, coach.taskOptions().length ? I.t('Or something else') : I.t('Task')),
        h('input', { type: 'text', id: 'task-text', placeholder: I.t('e.g. Draft the launch email'), value: d.text,
          autocomplete: 'off', dir: 'auto', 'aria-describedby': 'task-count',
          oninput: function (e) {
            coach.setDraft({ text: e.target.value, taskId: e.target.value.trim() ? '' : d.taskId });
            taskCount($('task-count'), e.target.value);
            Array.prototype.forEach.call(doc.querySelectorAll('input[name=task]'), function (r) { r.checked = r.value === coach.view.draft.taskId; });
          },
          // Stopped here: the same Enter reaching the page's own handler would
          // find the dojo already open and strike straight through it.
          onkeydown: function (e) { if (e.key === 'Enter') { e.preventDefault(); e.stopPropagation(); coach.beginFromDraft(); } } }),
        taskCount(h('p', { class: 'hint count', id: 'task-count', 'aria-live': 'polite' }), d.text),
        h('label', { class: 'field', for: 'project' }, I.t('Project')),
        projSel,
        run ? h('p', { class: 'note small' }, words(run.s ? I.t('Your time log is timing “{name}” right now (since {time}).', { time: U.clock(run.s) })
          : I.t('Your time log is timing “{name}” right now.'), { name: userText(run.name) }), ' ',
          d.project === run.p ? I.t('It keeps that time, so this block will not be logged twice.') : I.t('Pick it here if this block is part of it.')) : null,
        h('label', { class: 'field', id: 'mins-label' }, I.t('Length')),
        lengths,
        h('div', { class: 'free-mins' }, h('label', { for: 'mins-free' }, I.t('Minutes')), free,
          h('span', { class: 'hint', id: 'mins-hint' }, I.t('Any length from {lo} to {hi} minutes.', { lo: lo, hi: hi }))),
        coach.view.error ? h('p', { class: 'error', role: 'alert' }, coach.view.error) : null,
        h('p', { class: 'hint' }, I.t('Ctrl+Alt+B also begins. The dojo takes the screen for a breath; Space strikes.')),
        h('div', { class: 'foot' }, h('div', { class: 'row' },
          btn(I.t('Begin in the dojo'), function () { coach.beginFromDraft(); }, 'primary', { id: 'begin' }),
          btn(I.t('End session'), function () { coach.endSession(); }, 'quiet')))];
    }
  };

  // Shown near the limit only: past it the task is cut at its last whole word.
  function taskCount(el, text) {
    var max = O.coach.TASK_MAX, n = U.length(String(text || '').trim());
    el.textContent = n > max ? I.tn(n - max, '{n} character over: the task is cut at the last whole word before {max}.',
      '{n} characters over: the task is cut at the last whole word before {max}.', { max: max })
      : n > max - 20 ? I.tn(max - n, '{n} character left', '{n} characters left') : '';
    el.classList.toggle('error', n > max);
    return el;
  }

  cards.block = {
    focus: 'control',
    key: function () {
      var b = coach.blockInfo();
      return [b && [b.phase, b.paused, b.held, b.task, b.project, b.planned].join('|')];
    },
    build: function () {
      var b = coach.blockInfo();
      if (!b) return cards.home.build();
      return [header(b.held ? I.t('Block paused') : b.practice ? I.t('Practice block') : I.t('In a block')),
        h('p', { class: 'muted' }, h('span', { dir: 'auto' }, b.task || I.t('Your task')), b.project ? [' · ', userText(b.project)] : null),
        h('div', { class: 'big', 'data-live': 'left', 'aria-label': I.t('Time left') }, U.countdown(b.remaining)),
        h('div', { class: 'bar', role: 'progressbar', 'aria-label': I.t('Block progress'), 'aria-valuemin': '0', 'aria-valuemax': '100' },
          h('i', { 'data-live': 'progress' })),
        h('p', { class: 'small', 'data-live': 'state' }),
        h('div', { class: 'row' },
          b.held ? btn('▶ ' + I.t('Resume'), function () { coach.resumeBlock(); }, 'primary', { id: 'resume' })
            : btn('⏸ ' + I.t('Pause'), function () { coach.pauseBlock(); }, '', { id: 'pause' }),
          btn(I.t('+5 min'), function () { coach.extendBlock(); }, '', { id: 'extend', disabled: b.planned + O.coach.EXTEND_MS > O.coach.MAX_BLOCK_MS }),
          btn('✓ ' + I.t('Task done'), function () { coach.taskDone(); }, b.held ? '' : 'primary')),
        h('div', { class: 'row tight' },
          btn('☕ ' + I.t('Tea break (ends the block)'), function () { coach.teaBreak(); }, 'quiet small'),
          btn(I.t('End session'), function () { coach.endSession(); }, 'quiet small'))];
    }
  };

  cards.done = {
    focus: 'title',
    key: function () {
      var v = coach.view, s = coach.state.session;
      return [v.lastBlock && v.lastBlock.s, v.taskDone && v.taskDone.id, v.beltUp && v.beltUp.name, v.sweepUnread,
        !!s, !!(s && s.task)];
    },
    build: function () {
      var v = coach.view, b = v.lastBlock, s = coach.state.session;
      var title = v.taskDone ? I.t('Task done') : b && b.practice ? I.t('Practice done') : b && b.completed ? I.t('Block complete') : I.t('Block ended');
      var kids = [header(title)];
      if (v.taskDone) {
        kids.push(h('p', null, words(v.taskDone.hq ? I.t('“{task}” is marked done in your workspace’s task inbox.') : I.t('“{task}” is done.'),
          { task: userText(v.taskDone.title) })));
      }
      if (b) {
        var span = { mins: U.minutes(b.focused), from: U.clock(b.s), to: U.clock(b.e) };
        kids.push(h('p', null, b.task ? words(I.t('{mins} focused on “{task}”, {from}–{to}.', span), { task: userText(b.task) })
          : I.t('{mins} focused, {from}–{to}.', span)));
        if (b.practice) kids.push(h('p', { class: 'muted small' }, I.t('Practice blocks are not logged or counted.')));
        else if (b.p && v.lastLogged) kids.push(h('p', { class: 'muted small' }, words(I.t('Logged to {project} in your time log.'), { project: userText(coach.projectName(b.p)) })));
        else if (b.p) kids.push(h('p', { class: 'muted small' }, I.t('Less than a minute of work, so not in your time log.')));
        else kids.push(h('p', { class: 'muted small' }, I.t('No project, so it counts on your path but not in the time log.')));
      }
      if (v.beltUp) kids.push(h('div', { class: 'belt-now note' }, svg(O.frog(v.beltUp.color)),
        h('div', null, h('b', null, I.t('{belt} belt earned!', { belt: I.t(v.beltUp.name) })),
          h('div', { class: 'small' }, I.tn(v.beltUp.hours, 'For {n} hour of focused time.', 'For {n} hours of focused time.')))));
      kids.push(h('div', { class: 'row' },
        btn('☕ ' + breakLabel(), function () { coach.teaBreak(); }, 'primary', { id: 'take-break' }),
        s && s.task && b && !b.practice ? btn(I.t('+5 min'), function () { coach.moreTime(); }, '', { id: 'more', title: I.t('Five more minutes on this task, then the break') }) : null,
        btn(s ? I.t('Another block') : I.t('Start a session'), function () { if (s) coach.openCard('setup'); else coach.startSession(); })),
        h('div', { class: 'row tight' },
          s && s.task ? btn('✓ ' + I.t('Task done'), function () { coach.taskDone(); }, 'quiet small') : null,
          b ? btn(I.t('Copy summary'), function () { coach.copySummary(); }, 'quiet small') : null,
          s ? btn(I.t('End session'), function () { coach.endSession(); }, 'quiet small') : null));
      if (v.sweepUnread) kids.push(h('p', null, btn('● ' + I.t('New inbox sweep'), function () { coach.openCard('sweep'); }, 'quiet')));
      return kids;
    }
  };

  // The next break's length and kind, as its button says it.
  function breakLabel() {
    var kind = coach.nextBreak(), mins = U.minutes(coach.breakMs(kind));
    return kind === 'long' ? I.t('Long break: {mins}', { mins: mins }) : I.t('Tea break: {mins}', { mins: mins });
  }

  function breakWords() {
    var k = coach.state.session && coach.state.session.brk;
    return k && k.kind === 'long'
      ? [I.t('Long break'), I.t('Four blocks done. Leave the desk: walk, eat, look out of a window.')]
      : [I.t('Tea break'), I.t('Stand up, drink something, look at something far away.')];
  }

  function breakButtons(cls, skip) {
    var s = coach.state.session;
    return [btn(skip || I.t('Back to work'), function () { coach.skipBreak(); }, 'primary' + cls, { id: 'break-skip' }),
      s && s.task ? btn(I.t('Postpone 5 min'), function () { coach.postponeBreak(); }, cls, { id: 'break-postpone' }) : null];
  }

  cards['break'] = {
    focus: 'control',
    key: function () { var s = coach.state.session; return [s && s.brk && s.brk.s, !!(s && s.task)]; },
    build: function () {
      var w = breakWords();
      return [header(w[0]),
        h('p', null, w[1]),
        h('div', { class: 'big', 'data-live': 'break' }),
        h('div', { class: 'row' }, breakButtons(''),
          btn(I.t('End session'), function () { coach.endSession(); }, 'quiet'))];
    }
  };

  cards.summary = {
    focus: 'title',
    key: function () { var sm = coach.view.summary; return [sm && sm.until]; },
    build: function () {
      var sm = coach.view.summary || { count: 0, ms: 0, since: coach.now(), until: coach.now(), breaks: 0, breakMs: 0 };
      return [header(I.t('Session complete')),
        h('div', { class: 'stats' },
          h('div', { class: 'stat' }, h('b', null, sm.count), h('span', null, I.tn(sm.count, 'block', 'blocks'))),
          h('div', { class: 'stat' }, h('b', null, U.minutes(sm.ms)), h('span', null, I.t('focused'))),
          h('div', { class: 'stat' }, h('b', null, U.clock(sm.since)), h('span', null, I.t('to {time}', { time: U.clock(sm.until) })))),
        sm.breaks ? h('p', { class: 'muted small' }, I.tn(sm.breaks, '{n} break, {mins} in all: not counted as focus.',
          '{n} breaks, {mins} in all: not counted as focus.', { mins: U.minutes(sm.breakMs) })) : null,
        h('div', { class: 'row' },
          btn(I.t('Copy summary'), function () { coach.copySummary(); }, 'primary'),
          btn(I.t('Your path'), function () { coach.openCard('path'); }),
          btn(I.t('Close'), function () { closeCard(); }, 'quiet'))];
    }
  };

  function ruleText(id, label, hint, list) {
    return [h('label', { class: 'field', for: id }, label), h('p', { class: 'hint', id: id + '-hint' }, hint),
      h('textarea', { id: id, rows: '4', 'aria-describedby': id + '-hint', spellcheck: 'false', dir: 'auto' }, list.join('\n'))];
  }

  function currentSuggestion() {
    var s = coach.lastSample;
    if (!s) return null;
    var parts = s.url ? R.splitUrl(s.url) : null;
    if (parts && parts.host) return { kind: 'sites', value: parts.host, label: I.t('Add {what}', { what: parts.host }) };
    if (s.app && !s.browser) return { kind: 'apps', value: s.app, label: I.t('Add {what}', { what: s.app }) };
    return null;
  }

  // Reads the rules form as it stands, saved or not.
  function readRules() {
    return {
      sites: R.parseList($('r-sites').value), words: R.parseList($('r-words').value), apps: R.parseList($('r-apps').value),
      scrollLimit: Number($('r-scroll').value), idleLimit: Number($('r-idle').value),
      speak: $('r-speak').checked, flash: $('r-flash').checked, whack: $('r-whack').checked, chime: $('r-chime').checked,
      shortBreak: Number($('r-short').value), longBreak: Number($('r-long').value), longEvery: Number($('r-every').value),
      notify: $('r-notify').checked,
      // Kept as it was where the desktop has none: the rule still holds on a desktop that has one.
      dnd: $('r-dnd').getAttribute('aria-disabled') === 'true' ? coach.state.rules.dnd : $('r-dnd').checked, breakScreen: $('r-breakscreen').checked
    };
  }

  // Whether the rules form holds changes that "Save rules" has not kept.
  function rulesUnsaved() {
    if (shown.card !== 'rules' || !$('r-sites')) return false;
    var now = R.sanitize(Object.assign({}, coach.state.rules, readRules()));
    return JSON.stringify(now) !== JSON.stringify(coach.state.rules);
  }

  // A question asked inside the card, over its sticky footer: `answers` are
  // [label, action, class] triples; any answer takes the question away.
  function ask(text, answers) {
    var foot = els.card.querySelector('.foot');
    if (!foot) return;
    var old = foot.querySelector('.ask');
    if (old) old.remove();
    var box = h('div', { class: 'ask note warn', role: 'alertdialog', 'aria-label': text },
      h('p', null, text),
      h('div', { class: 'row' }, answers.map(function (a) {
        return btn(a[0], function () { box.remove(); scheduleHits(); a[1](); }, a[2]);
      })));
    foot.insertBefore(box, foot.firstChild);
    var first = box.querySelector('.btn');
    if (first) first.focus({ preventScroll: true });
    scheduleHits();
  }

  // Every way of closing a card by hand comes here, so unsaved rules are
  // never dropped without a word.
  function closeCard(then) {
    var done = function () { coach.closeCard(); if (then) then(); };
    if (!rulesUnsaved()) { done(); return; }
    ask(I.t('Your rule changes are not saved.'), [[I.t('Keep editing'), function () { var t = $('r-sites'); if (t) t.focus(); }, 'primary'],
      [I.t('Discard'), done, 'quiet']]);
  }

  // "Add youtube.com": whatever is in front right now, one click from a rule.
  // Updated in place so the form is never rebuilt under the user's typing.
  function liveSuggestion(el) {
    var sug = currentSuggestion();
    var label = sug ? sug.label : '';
    if (el.dataset.label === label) return;
    el.dataset.label = label;
    el.innerHTML = '';
    if (!sug) return;
    el.appendChild(btn(sug.label, function () {
      var ta = $(sug.kind === 'sites' ? 'r-sites' : 'r-apps');
      if (ta.value.split('\n').map(function (x) { return x.trim(); }).indexOf(sug.value) < 0) {
        ta.value = (ta.value.trim() ? ta.value.trim() + '\n' : '') + sug.value;
      }
      coach.setRules(readRules());
      render(true);
      var st = $('rules-status'); if (st) st.textContent = I.t('Added {what}.', { what: sug.value });
    }, 'quiet small'));
    scheduleHits();
  }

  function numberRule(id, label, key, r) {
    return [h('label', { class: 'field', for: id }, label),
      h('input', { type: 'number', id: id, min: String(R.LIMITS[key][0]), max: String(R.LIMITS[key][1]), value: String(r[key]) })];
  }

  cards.rules = {
    focus: 'control',
    key: function () { return [JSON.stringify(coach.state.rules), !!coach.view.rulesBefore]; },
    build: function () {
      var r = coach.state.rules;
      var status = h('span', { class: 'small muted', role: 'status', id: 'rules-status' });
      var read = readRules;
      function save(r) { coach.setRules(r); render(true); var s = $('rules-status'); if (s) s.textContent = I.t('Saved.'); }
      return [header(I.t('House rules')),
        h('p', { class: 'small muted' }, I.t('During a block, breaking a rule earns a graded answer: a word in the bubble, then a spoken line, then a screen flash, then whack mode. Never more than one step a minute, and never while you are away.')),
        ruleText('r-sites', I.t('Distracting sites'), I.t('One address per line; youtube.com also covers m.youtube.com, reddit.com/r/all only that part.'), r.sites),
        ruleText('r-words', I.t('Title words'), I.t('Whole words in a window or tab title, for browsers that do not share their address.'), r.words),
        ruleText('r-apps', I.t('Distracting applications'), I.t('Application names as the system shows them.'), r.apps),
        h('p', { 'data-live': 'suggest' }),
        h('label', { class: 'field', for: 'r-scroll' }, I.t('Scroll-streak limit (seconds)')),
        h('input', { type: 'number', id: 'r-scroll', min: String(R.LIMITS.scrollLimit[0]), max: String(R.LIMITS.scrollLimit[1]), value: String(r.scrollLimit) }),
        h('label', { class: 'field', for: 'r-idle' }, I.t('Away after (seconds without input)')),
        h('p', { class: 'hint' }, I.t('Past this, the block clock pauses until you are back.')),
        h('input', { type: 'number', id: 'r-idle', min: String(R.LIMITS.idleLimit[0]), max: String(R.LIMITS.idleLimit[1]), value: String(r.idleLimit) }),
        h('div', { class: 'checks', style: 'margin-top:10px' },
          h('label', null, h('input', { type: 'checkbox', id: 'r-speak', checked: r.speak }), I.t('Master Tolm may speak aloud')),
          h('label', null, h('input', { type: 'checkbox', id: 'r-flash', checked: r.flash }), I.t('Flash the screen')),
          h('label', null, h('input', { type: 'checkbox', id: 'r-whack', checked: r.whack }), I.t('Whack mode (the tavik leaps across the screen; your clicks still work)')),
          h('label', null, h('input', { type: 'checkbox', id: 'r-chime', checked: r.chime }), I.t('Chime when a block ends'))),
        h('h3', null, I.t('Breaks')),
        numberRule('r-short', I.t('Short break (minutes)'), 'shortBreak', r),
        numberRule('r-long', I.t('Long break (minutes)'), 'longBreak', r),
        numberRule('r-every', I.t('A long break after every … blocks'), 'longEvery', r),
        h('div', { class: 'checks', style: 'margin-top:10px' },
          h('label', null, h('input', { type: 'checkbox', id: 'r-breakscreen', checked: r.breakScreen }),
            I.t('Breaks on the whole screen, starting as soon as a block ends')),
          h('label', null, h('input', { type: 'checkbox', id: 'r-notify', checked: r.notify }),
            I.t('Desktop notifications when a block or a break ends')),
          // Still reachable where it does nothing, so that a screen reader finds it and why.
          h('label', null, h('input', { type: 'checkbox', id: 'r-dnd', checked: r.dnd && coach.dndAvailable,
            'aria-disabled': coach.dndAvailable ? null : 'true', 'aria-describedby': 'r-dnd-hint',
            onclick: coach.dndAvailable ? null : function (e) { e.preventDefault(); } }), I.t('Do Not Disturb during blocks: other applications’ notifications wait')),
          h('p', { class: 'hint', id: 'r-dnd-hint' }, coach.dndAvailable ? I.t('Your own setting comes back when the block ends.')
            : I.t('Not available on this desktop: Ostrel can silence notifications on GNOME, KDE Plasma, dunst and mako.'))),
        h('div', { class: 'foot' },
          h('div', { class: 'row' },
            btn(I.t('Save rules'), function () { save(read()); }, 'primary', { id: 'rules-save' }),
            btn(I.t('Restore defaults'), function () {
              ask(I.t('Replace all your rules and lists with the defaults?'), [
                [I.t('Restore defaults'), function () { coach.resetRules(); render(true); restored(); }, 'primary'],
                [I.t('Cancel'), function () {}, 'quiet']]);
            }, 'quiet', { id: 'rules-reset' }),
            coach.view.rulesBefore ? btn(I.t('Undo restore'), function () { coach.undoResetRules(); render(true); }, 'quiet', { id: 'rules-undo' }) : null,
            status))];
      function restored() { var s = $('rules-status'); if (s) s.textContent = I.t('Defaults restored.'); }
    }
  };

  cards.path = {
    focus: 'title',
    key: function () { return [coach.state.blocks.length, U.dayKey(coach.now())]; },
    build: function () {
      var st = coach.pathStats(), b = st.belt;
      var maxDay = Math.max.apply(null, st.week.map(function (d) { return d.blocks; }).concat([1]));
      var maxProj = st.projects.length ? st.projects[0].ms : 1;
      return [header(I.t('Your path')),
        h('div', { class: 'belt-now' }, svg(O.frog(b.belt.color)),
          h('div', { style: 'flex:1' }, h('b', null, I.t('{belt} belt', { belt: I.t(b.belt.name) })),
            h('div', { class: 'small muted' }, I.t('{time} focused', { time: U.hours(st.total) }) + ' · ' +
              (b.next ? I.t('{time} to {belt}', { time: U.hours(b.toNext), belt: I.t(b.next.name) }) : I.t('the top of the path'))),
            h('div', { class: 'bar', style: 'margin-top:6px', role: 'progressbar', 'aria-label': I.t('Progress to the next belt'),
              'aria-valuenow': String(Math.round(b.progress * 100)), 'aria-valuemin': '0', 'aria-valuemax': '100' },
              h('i', { style: 'width:' + Math.round(b.progress * 100) + '%' })))),
        h('h3', null, I.t('Belts')),
        h('ul', { class: 'belts' }, P.BELTS.map(function (x, i) {
          return h('li', { class: (i <= b.index ? 'got ' : '') + (i === b.index ? 'now' : '') },
            h('span', { class: 'sw', style: 'background:' + x.color }), I.t(x.name), h('br'), h('span', { class: 'muted' }, I.t('{h} h', { h: x.hours })));
        })),
        h('h3', null, I.t('Numbers')),
        h('div', { class: 'stats' },
          h('div', { class: 'stat' }, h('b', null, st.today.blocks), h('span', null, I.tn(st.today.blocks, 'block today', 'blocks today'))),
          h('div', { class: 'stat' }, h('b', null, st.streak.current), h('span', null, I.t('day streak'))),
          h('div', { class: 'stat' }, h('b', null, st.streak.best), h('span', null, I.t('best streak')))),
        h('h3', null, I.t('Blocks per day')),
        h('div', { class: 'week', role: 'img', 'aria-label': st.week.map(function (d) { return d.label + ': ' + d.blocks; }).join(', ') },
          st.week.map(function (d) {
            return h('div', null, h('b', null, d.blocks || ''), h('i', { style: 'height:' + Math.round(60 * d.blocks / maxDay) + 'px' }), d.label);
          })),
        h('h3', null, I.t('Time per project')),
        st.projects.length ? h('ul', { class: 'plist' }, st.projects.slice(0, 8).map(function (p) {
          return h('li', null, h('span', { dir: 'auto' }, p.name), h('span', { class: 'muted' }, U.minutes(p.ms)),
            h('span', { class: 'bar' }, h('i', { style: 'width:' + Math.max(2, Math.round(100 * p.ms / maxProj)) + '%' })));
        })) : h('p', { class: 'muted small' }, I.t('Finish a block to start your path.')),
        h('h3', null, I.t('Last blocks')),
        st.recent.length ? h('ul', { class: 'recent' }, st.recent.map(function (r) {
          return h('li', null, h('b', { dir: 'auto' }, r.task), h('br'),
            h('span', { class: 'muted small' }, I.date(r.s) + ' ' + U.clock(r.s) + ' · ' + U.minutes(r.focused),
              r.project ? [' · ', userText(r.project)] : null, r.completed ? '' : ' · ' + I.t('ended early')));
        })) : h('p', { class: 'muted small' }, I.t('No blocks yet.'))];
    }
  };

  function groupList(groups) {
    return groups.map(function (g) {
      return h('details', { class: 'group' }, h('summary', null, g.to + ' (' + g.count + ')'),
        h('ul', null, g.items.map(function (m) {
          return h('li', null, userText(m.name), h('span', { class: 'muted' }, ' ' + I.t('from {where}', { where: m.from }) + (m.note ? ' · ' + m.note : '')));
        }), g.more ? h('li', { class: 'muted' }, I.t('and {n} more', { n: g.more })) : null));
    });
  }

  function leftList(left) {
    if (!left.length) return null;
    return [h('h3', null, I.t('Left alone')), h('ul', { class: 'left' }, left.map(function (l) {
      return h('li', null, l.label + ': ' + l.count, l.why ? h('span', { class: 'why' }, l.why) : null);
    }))];
  }

  function sweepBlock(sw) {
    var d = sw.data;
    return [h('p', null, h('b', { dir: 'auto' }, d.title), d.when ? h('span', { class: 'muted' }, ' · ' + d.when) : null),
      d.summary ? h('p', { dir: 'auto' }, linkify(d.summary)) : null,
      d.items.length ? h('ul', null, d.items.map(function (t) { return h('li', { dir: 'auto' }, linkify(t)); }),
        d.more ? h('li', { class: 'muted' }, I.t('and {n} more', { n: d.more })) : null) : null,
      d.count && d.count !== d.items.length ? h('p', { class: 'muted small' }, I.tn(d.count, '{n} item in this sweep.', '{n} items in this sweep.')) : null,
      d.report ? btn(I.t('Open the sweep report'), function () { coach.openReport(d.report); }, 'quiet') : null];
  }

  cards.tidy = {
    focus: 'control',
    key: function () {
      var v = coach.view, t = v.tidy;
      return [t.phase, JSON.stringify(t.scopes), t.result && JSON.stringify(t.result).length, !!v.sweep];
    },
    build: function () {
      var t = coach.view.tidy, r = t.result;
      var scopes = t.scopes || coach.tidyScopes();
      var busy = t.phase === 'planning' || t.phase === 'running' || t.phase === 'undoing';
      var scopeBox = h('fieldset', { class: 'checks', style: 'border:0;padding:0;margin:0' },
        h('legend', { class: 'small muted' }, I.t('Look in')),
        T.SCOPES.map(function (s) {
          return h('label', null, h('input', { type: 'checkbox', id: 'scope-' + s.key, checked: scopes.indexOf(s.key) >= 0, disabled: busy,
            onchange: function () {
              coach.setScopes(T.SCOPES.filter(function (x) { return $('scope-' + x.key).checked; }).map(function (x) { return x.key; }));
              coach.planTidy();
            } }), I.t(s.label), s.hint ? h('span', { class: 'muted small' }, ' (' + I.t(s.hint) + ')') : null);
        }));
      var body = [];
      if (t.phase === 'planning') body.push(h('p', { role: 'status' }, I.t('Looking at your files… nothing changes yet.')));
      if (t.phase === 'running') body.push(h('p', { role: 'status' }, I.t('Moving files…')));
      if (t.phase === 'undoing') body.push(h('p', { role: 'status' }, I.t('Putting files back…')));
      if (t.phase === 'error' || r && r.kind === 'error') body.push(h('p', { class: 'error' }, I.t('Ostrel could not answer that request. Try again in a moment.')));
      if (t.phase === 'plan' && r) {
        body.push(h('p', null, h('b', null, r.headline)), h('p', { class: 'note small' }, r.reassure),
          h('div', { class: 'row' }, btn(I.t('Tidy now'), function () { coach.runTidy(); }, 'primary', { disabled: !r.total, id: 'tidy-run' }),
            btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')),
          r.groups.length ? h('h3', null, I.t('Where things would go')) : null, groupList(r.groups), leftList(r.left));
      }
      var ran = t.phase === 'ran' ? r : null;
      if (ran) {
        body.push(h('p', null, h('b', null, ran.headline)));
        if (ran.noWorkspace) body.push(h('p', { class: 'note warn small' }, I.t('No workspace folder is chosen, so no report or undo record was written. Choose one from the tray menu ({item}) before the next tidy.', { item: chooseFolder() })));
        body.push(h('div', { class: 'row' },
          ran.report ? btn(I.t('Open the report'), function () { coach.openReport(ran.report); }, 'primary') : null,
          ran.report ? btn(I.t('Undo this tidy'), function () { coach.undoTidy(); }) : null,
          btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')));
        if (ran.failed.length) body.push(h('h3', null, I.t('Couldn’t move ({n})', { n: ran.failed.length })),
          h('ul', null, ran.failed.map(function (f) { return h('li', null, userText(f.name), ': ' + f.error); })));
        body.push(ran.groups.length ? h('h3', null, I.t('Where things went')) : null, groupList(ran.groups), leftList(ran.left));
      }
      if (t.phase === 'undone' && r) {
        body.push(h('p', null, h('b', null, r.headline)),
          h('div', { class: 'row' }, btn(I.t('Look again'), function () { coach.planTidy(); }, 'quiet')));
      }
      return [header(I.t('Tidy my files')),
        h('p', { class: 'small muted' }, I.t('Loose files move into 📄 Docs, 📸 Images, 🎬 Video and 🗂 To Review. Nothing is ever deleted, and every tidy can be undone.')),
        scopeBox, body,
        coach.view.sweep ? [h('h3', null, I.t('Inbox report')), sweepBlock(coach.view.sweep)] : null];
    }
  };

  cards.sweep = {
    focus: 'title',
    key: sweepKey,
    build: function () {
      var sw = coach.view.sweep;
      if (!sw) return [header(I.t('Inbox sweep')), h('p', { class: 'muted' }, I.t('No inbox sweep yet.'))];
      return [header(sw.isNew ? I.t('New inbox sweep') : I.t('Inbox sweep')), sweepBlock(sw),
        h('div', { class: 'row' }, btn(I.t('Tidy my files'), function () { coach.openTidy(); }), btn(I.t('Close'), function () { closeCard(); }, 'quiet'))];
    }
  };

  function cardKey(name) {
    return [name, coach.view.hidden].concat(cards[name].key()).join('§');
  }

  // --- dojo and whack -------------------------------------------------------

  function renderDojo() {
    var v = coach.view, preview = v.mode === 'preview';
    var b = coach.blockInfo();
    var task = preview ? I.t('Your task, big and clear') : (b && b.task) || I.t('Your task');
    var meta = preview ? I.t('This is how a block begins. Closing in') + ' '
      : b ? [I.tn(b.mins, '{n} minute', '{n} minutes'), b.project ? [' · ', userText(b.project)] : null, b.practice ? ' · ' + I.t('practice') : ''] : '';
    return h('div', { class: 'dojo-in', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'dojo-task' },
      h('div', { class: 'dojo-kicker' }, preview ? I.t('Dojo preview') : I.t('The dojo')),
      h('div', { class: 'dojo-task', id: 'dojo-task', dir: 'auto' }, task),
      h('div', { class: 'dojo-meta' }, meta, preview ? h('span', { 'data-live': 'preview' }) : null),
      h('div', { class: 'breath', 'aria-hidden': 'true' }, h('span', { 'data-live': 'breath' }, I.t('Breathe in'))),
      h('div', { class: 'dojo-frog' }, svg(O.frog(beltColor()))),
      preview ? h('div', { class: 'dojo-row' }, btn(I.t('Close preview'), function () { coach.endPreview(); }, 'primary strike', { id: 'dojo-main' }))
        : h('div', { class: 'dojo-row' },
          btn(I.t('Strike to begin  ·  Space'), function () { coach.strike(); }, 'primary strike', { id: 'dojo-main' }),
          btn(I.t('Not now'), function () { coach.cancelDojo(); }, 'quiet')));
  }

  // The break screen: over every monitor, with the way back always in reach.
  function renderRest() {
    var w = breakWords(), b = breakButtons(' strike', I.t('Skip the break'));
    if (b[0]) b[0].id = 'dojo-main';
    return h('div', { class: 'dojo-in', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'rest-title' },
      h('div', { class: 'dojo-kicker' }, I.t('Break')),
      h('div', { class: 'dojo-task', id: 'rest-title' }, w[0]),
      h('div', { class: 'dojo-meta' }, w[1]),
      h('div', { class: 'breath' }, h('span', { 'data-live': 'break', role: 'timer', 'aria-label': I.t('Time left') })),
      h('div', { class: 'dojo-frog' }, svg(O.frog(beltColor()))),
      h('div', { class: 'dojo-row' }, b));
  }

  var whackRun = 0;
  function runWhack() {
    var run = ++whackRun;
    var layer = els.whack;
    leapWas = null;
    layer.innerHTML = '';
    var leaper = h('div', { class: 'leaper', style: 'visibility:hidden' }); leaper.innerHTML = O.frog(beltColor());
    var pow = h('div', { class: 'pow' }, I.t('WHACK!'));
    layer.appendChild(leaper); layer.appendChild(pow);
    // The host grows the panel to the whole screen; wait for that before
    // measuring where to leap.
    var started = false;
    function go() {
      if (started || run !== whackRun) return;
      started = true;
      leaper.style.visibility = '';
      var W = root.innerWidth, Hh = root.innerHeight, fw = 160, fh = 150;
      var left = coach.state.corner === 'bl';
      var x0 = left ? 10 : W - fw - 10, y0 = Hh - fh - 10;
      var xc = W / 2 - fw / 2, yc = Hh / 2 - fh / 2;
      var x1 = left ? W - fw - 10 : 10;
      // Above the frog at its largest, never over its eyes.
      pow.style.left = W / 2 + 'px'; pow.style.top = Math.max(40, yc - 80) + 'px';
      var finish = function () { if (run === whackRun) coach.whackDone(); };
      if (reduced.matches || !leaper.animate) {
        leaper.style.transform = 'translate(' + xc + 'px,' + yc + 'px)';
        pow.style.opacity = '1';
        scheduleHits();
        setTimeout(finish, 1800);
        return;
      }
      var a = leaper.animate([
        { transform: 'translate(' + x0 + 'px,' + y0 + 'px) scale(1)' },
        { transform: 'translate(' + (x0 + xc) / 2 + 'px,' + (yc - Hh * 0.25) + 'px) scale(1.3) rotate(-10deg)', offset: 0.18 },
        { transform: 'translate(' + xc + 'px,' + yc + 'px) scale(1.6)', offset: 0.32 },
        { transform: 'translate(' + xc + 'px,' + (yc + 20) + 'px) scale(1.8, 1.3)', offset: 0.4 },
        { transform: 'translate(' + xc + 'px,' + yc + 'px) scale(1.5)', offset: 0.55 },
        { transform: 'translate(' + (xc + x1) / 2 + 'px,' + (yc - Hh * 0.2) + 'px) scale(1.2) rotate(10deg)', offset: 0.75 },
        { transform: 'translate(' + x1 + 'px,' + y0 + 'px) scale(1)' }
      ], { duration: 2600, easing: 'ease-in-out', fill: 'forwards' });
      pow.animate([{ opacity: 0, transform: 'translate(-50%,-50%) scale(.4) rotate(-8deg)' },
        { opacity: 1, transform: 'translate(-50%,-50%) scale(1.2) rotate(-8deg)', offset: 0.5 },
        { opacity: 0, transform: 'translate(-50%,-50%) scale(1.4) rotate(-8deg)' }],
        { duration: 1000, delay: 850, fill: 'forwards' });
      a.onfinish = finish;
      followLeap(run);
    }
    var onResize = function () { root.removeEventListener('resize', onResize); setTimeout(go, 60); };
    root.addEventListener('resize', onResize);
    setTimeout(go, 400);
  }

  // --- rendering ------------------------------------------------------------

  var shown = { card: null, key: null, mode: null };

  function render(force) {
    var v = coach.view;
    renderBody(v);
    renderLayers(v);
    renderDock(v);
    renderCard(v, force === true);
    renderBubble(v);
    live();
    scheduleHits();
  }

  function fillsViewport(mode) { return mode === 'dojo' || mode === 'preview' || mode === 'rest'; }

  // The corner and the bubble's mood are for the stylesheet.
  function renderBody(v) {
    var body = doc.body;
    body.className = coach.state.corner === 'bl' ? 'bl' : 'br';
    if (v.bubble && !v.hidden && v.mode === 'normal') body.classList.add('has-bubble');
    if (cardName(v)) body.classList.add('has-card');
    if (v.bubble && v.bubble.tone !== 'calm') body.classList.add(v.bubble.tone === 'joy' ? 'joy' : 'nudge');
  }

  // The dojo takeover and its preview fill the viewport; whack mode leaps
  // across it. Both are built once, when their mode begins.
  function renderLayers(v) {
    var mode = v.mode, dojo = fillsViewport(mode);
    if (dojo && shown.mode !== mode) {
      els.dojo.innerHTML = '';
      els.dojo.appendChild(mode === 'rest' ? renderRest() : renderDojo());
      setTimeout(function () { var m = $('dojo-main'); if (m) m.focus(); }, 30);
    }
    els.dojo.hidden = !dojo;
    if (mode === 'whack' && shown.mode !== 'whack') { els.whack.hidden = false; runWhack(); }
    if (mode !== 'whack') { els.whack.hidden = true; els.whack.innerHTML = ''; }
    shown.mode = mode;
  }

  function renderDock(v) {
    els.dock.hidden = v.hidden || fillsViewport(v.mode) || v.mode === 'whack';
    var color = beltColor();
    if (els.frog.dataset.belt !== color) { els.frog.dataset.belt = color; els.frog.innerHTML = O.frog(color); }
    var what = frogAction(v);
    if (els.frog.getAttribute('aria-label') !== what) { els.frog.setAttribute('aria-label', what); els.tip.textContent = what; }
  }

  // What a click on the frog does right now, for its label and tooltip.
  function frogAction(v) {
    if (cardName(v)) return I.t('Close this card');
    return { block: I.t('Show your block'), 'break': I.t('Show your tea break'), setup: I.t('Set up the next block'), home: I.t('Open Home') }[coach.homeCard()];
  }

  // The bubble is one polite live region, there from the start and never
  // rebuilt, whose words change in place: many screen readers skip a region
  // that arrives already filled. Beside an open card there is no room for
  // it, and over it the bubble would hide its buttons: there the words are
  // the card's first line, and the region, out of sight, still says them.
  var said = null;
  function renderBubble(v) {
    if (!said) {
      add(els.bubble, [h('span', { class: 'who' }, I.t('Master Tolm'), h('span', { class: 'shut', 'aria-hidden': 'true' }, I.t('× click to close'))),
        said = h('span', { dir: 'auto', class: 'said' })]);
    }
    var say = els.card.querySelector('.say');
    var inCard = !!cardName(v);
    var text = v.bubble && !v.hidden ? v.bubble.text : '';
    if (els.bubble.dataset.text !== text) {
      els.bubble.dataset.text = text;
      said.textContent = '';
      add(said, linkify(text));
    }
    els.bubble.className = 'bubble ' + (v.bubble ? v.bubble.tone : '') + (text && !inCard ? '' : ' unseen');
    if (!(text && inCard)) { if (say) say.remove(); return; }
    if (say && say.dataset.text === v.bubble.text) return;
    if (say) say.remove();
    say = h('div', { class: 'say ' + v.bubble.tone },
      h('span', { class: 'who' }, I.t('Master Tolm')), h('span', { dir: 'auto', class: 'said' }, linkify(v.bubble.text)),
      h('button', { type: 'button', class: 'x small', 'aria-label': I.t('Dismiss'), onclick: function () { coach.dismissBubble(); } }, '×'));
    say.dataset.text = v.bubble.text;
    var head = els.card.querySelector('header');
    els.card.insertBefore(say, head ? head.nextSibling : els.card.firstChild);
  }

  // The card to show, or null: none over the dojo or whack mode, and none
  // while the tavik is hidden, when the panel lets every click through. A
  // card that comes up meanwhile waits until the tavik is shown again.
  function cardName(v) {
    var name = fillsViewport(v.mode) || v.mode === 'whack' || v.hidden ? null : v.card;
    return name && cards[name] ? name : null;
  }

  function renderCard(v, force) {
    var name = cardName(v);
    if (!name) { clearCard(); return; }
    var key = cardKey(name);
    if (!force && key === shown.key) return;
    var again = shown.card === name;
    var focus = again ? focusInCard() : null;
    var scroll = again ? els.card.scrollTop : 0;
    els.card.innerHTML = '';
    add(els.card, cards[name].build());
    els.card.hidden = false;
    els.card.scrollTop = scroll;
    if (!again || !restoreFocus(focus)) focusOpened(cards[name], again && !focus);
    shown.card = name; shown.key = key;
  }

  // A card closing under the keyboard hands it to the frog, not to nowhere.
  function clearCard() {
    var had = els.card.contains(doc.activeElement);
    els.card.hidden = true; els.card.innerHTML = ''; shown.card = null; shown.key = null;
    if (had && !els.dock.hidden) els.frog.focus({ preventScroll: true });
  }

  // What has the keyboard inside the card, to give it back after a rebuild.
  function focusInCard() {
    var active = doc.activeElement;
    if (!active || !els.card.contains(active) || !active.id) return null;
    var caret = null;
    try { if (typeof active.selectionStart === 'number') caret = [active.selectionStart, active.selectionEnd]; } catch (e) { caret = null; }
    return { id: active.id, caret: caret };
  }

  // A control replaced by its opposite hands the keyboard on: Pause becomes Resume.
  var SUCCESSOR = { pause: 'resume', resume: 'pause' };

  // Whether the keyboard found its way back; false when the control is gone.
  function restoreFocus(focus) {
    if (!focus) return true;
    var el = $(focus.id) || (SUCCESSOR[focus.id] && $(SUCCESSOR[focus.id]));
    if (!el) return false;
    el.focus({ preventScroll: true });
    if (focus.caret && typeof el.setSelectionRange === 'function') {
      try { el.setSelectionRange(focus.caret[0], focus.caret[1]); } catch (e) { /* not a text field */ }
    }
    return true;
  }

  // An opening card takes the keyboard: the chosen task, else its first
  // control, else its title. Opened from the keyboard (a hot key, the tray,
  // a key in the page) the control shows where the keyboard is; opened by a
  // click it does not. Either way the ring is the one :focus-visible draws,
  // so it moves with the focus and is never on two controls at once.
  var pointedAt = -Infinity;
  doc.addEventListener('pointerdown', function () { pointedAt = root.performance.now(); }, true);
  function focusOpened(card) {
    var first = card.focus === 'title' ? $('card-title') : els.card.querySelector('input[name=task]:checked') ||
      els.card.querySelector('input, select, textarea, .btn') || $('card-title');
    var byPointer = root.performance.now() - pointedAt < 1000;
    setTimeout(function () {
      if (!first || !first.isConnected) return;
      first.focus({ preventScroll: true, focusVisible: !byPointer && first.id !== 'card-title' });
    }, 30);
  }

  // The parts that change every second are updated in place, never rebuilt,
  // and only where the text differs: a write of the same text still costs a
  // layout and a repaint.
  var wrote = false;
  function setText(el, text) { if (el.textContent !== text) { el.textContent = text; wrote = true; } }
  function setAttr(el, name, value) { if (el.getAttribute(name) !== value) { el.setAttribute(name, value); wrote = true; } }
  function setProp(el, name, value) { if (el[name] !== value) { el[name] = value; wrote = true; } }

  function live() {
    var b = coach.blockInfo(), now = coach.now();
    wrote = false;
    liveBadge(b, now);
    Object.keys(LIVE).forEach(function (name) {
      Array.prototype.forEach.call(els.stage.querySelectorAll('[data-live="' + name + '"]'), function (el) {
        LIVE[name](el, b, now);
      });
    });
    if (wrote) scheduleHits();
    wakeForNextChange(now);
  }

  // One timer at most, for the next moment the clock alone changes the page;
  // at rest there is none.
  var wake = null;
  function wakeForNextChange(now) {
    if (wake !== null) clearTimeout(wake);
    var at = coach.nextChange(now);
    coach.reportRest();
    wake = at === null ? null : setTimeout(function () {
      wake = null;
      coach.tick();
      if (wake === null) wakeForNextChange(coach.now());  // a tick that drew nothing
    }, at - now);
  }

  function liveBadge(b, now) {
    var v = coach.view;
    var running = b && b.phase === 'run';
    var brk = !running && coach.state.session && coach.state.session.brk;
    setProp(els.badge, 'hidden', !(running || brk) || v.hidden || v.mode !== 'normal' || v.card === 'block' || v.card === 'break');
    if (running) {
      badgeText(b.paused ? '⏸' : '', U.badgeCountdown(b.remaining));
      els.badge.classList.toggle('paused', b.paused);
      setProp(els.badge, 'title', b.held ? I.t('Paused') : b.paused ? I.t('Paused while you are away') : I.t('Time left in this block'));
    } else if (brk) {
      badgeText('☕', U.badgeCountdown(brk.until - now));
      els.badge.classList.remove('paused');
      setProp(els.badge, 'title', I.t('Tea break'));
    }
  }

  // The symbol is decoration; the words beside it say the same.
  var badgeIco = h('span', { class: 'ico', 'aria-hidden': 'true' }), badgeWords = h('span');
  els.badge.textContent = '';
  add(els.badge, [badgeIco, badgeWords]);
  function badgeText(ico, text) {
    setText(badgeIco, ico ? ico + ' ' : '');
    setText(badgeWords, text);
  }

  // By the element's data-live name: how it shows the block `b` at `now`.
  var LIVE = {
    left: function (el, b) { if (b) setText(el, U.countdown(b.remaining)); },
    progress: function (el, b) {
      if (!b) return;
      var p = Math.round(100 * b.focused / b.planned);
      setProp(el.style, 'width', p + '%');
      setAttr(el.parentNode, 'aria-valuenow', String(p));
    },
    state: function (el, b) {
      if (!b) return;
      setText(el, b.held ? I.t('Paused. The clock waits until you press Resume.')
        : b.paused ? I.t('Paused: you seem away. It runs again when you are back.')
        : b.nudges ? I.tn(b.nudges, 'Master Tolm has nudged you once this block.', 'Master Tolm has nudged you {n} times this block.')
          : I.t('Steady. No nudges this block.'));
    },
    'break': function (el, b, now) {
      var s = coach.state.session;
      if (s && s.brk) setText(el, U.countdown(s.brk.until - now));
    },
    preview: function (el, b, now) {
      setText(el, I.t('{n} s', { n: Math.max(0, Math.ceil((coach.view.previewUntil - now) / 1000)) }));
    },
    suggest: function (el) { liveSuggestion(el); },
    breath: function (el, b, now) {
      setText(el, reduced.matches ? I.t('Breathe slowly') : (Math.floor((now - coach.view.dojoAt) / O.coach.BREATH_MS) % 2 ? I.t('Breathe out') : I.t('Breathe in')));
    }
  };

  // --- hit areas ------------------------------------------------------------

  var lastHits = null, hitsQueued = false;
  function seen(el) { return el.classList.contains('unseen') ? null : el; }
  function rectOf(el) {
    if (!el || el.hidden || !el.isConnected) return null;
    var r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return null;
    var x = Math.floor(r.left), y = Math.floor(r.top);
    return [x, y, Math.ceil(r.right) - x, Math.ceil(r.bottom) - y];
  }
  function hits() {
    var v = coach.view;
    if (fillsViewport(v.mode)) return [[0, 0, root.innerWidth, root.innerHeight]];
    if (v.mode === 'whack') return leapAreas();
    if (v.hidden) return [];
    return [els.frog, els.corner, els.badge, seen(els.bubble), els.card].map(rectOf).filter(Boolean);
  }
  // A host that cannot blend the panel shows only the reported areas, and
  // during the leap it lets every click through them anyway. It shapes the
  // window a moment after the page draws, so the tavik's area reaches as far
  // ahead as it moved since the last report, by half its size at most: a page
  // that falls behind on a busy machine would cut a swath out of the screen.
  var leapWas = null;
  function leapAreas() {
    var out = [];
    var leaper = els.whack.querySelector('.leaper'), pow = els.whack.querySelector('.pow');
    var r = leaper && !leaper.style.visibility ? rectOf(leaper) : null;
    if (r) {
      var was = leapWas || r;
      var dx = Math.max(-r[2] / 2, Math.min(r[2] / 2, r[0] - was[0]));
      var dy = Math.max(-r[3] / 2, Math.min(r[3] / 2, r[1] - was[1]));
      var x = Math.min(r[0], r[0] + dx), y = Math.min(r[1], r[1] + dy);
      out.push([x, y, r[2] + Math.abs(dx), r[3] + Math.abs(dy)]);
    }
    leapWas = r;
    var p = pow && Number(root.getComputedStyle(pow).opacity) > 0 ? rectOf(pow) : null;
    // The outline and the shadow reach past the text's box.
    if (p) out.push([p[0] - 6, p[1] - 6, p[2] + 12, p[3] + 12]);
    return out;
  }
  function followLeap(run) {
    if (run !== whackRun || coach.view.mode !== 'whack') { leapWas = null; return; }
    reportHits();
    setTimeout(function () { followLeap(run); }, 16);
  }
  function reportHits() {
    hitsQueued = false;
    var r = hits(), text = JSON.stringify(r);
    if (text === lastHits) return;
    lastHits = text;
    post({ t: 'hits', rects: r });
  }
  function scheduleHits() {
    if (hitsQueued) return;
    hitsQueued = true;
    // A timer, not an animation frame: frames stop while the panel is not
    // drawn, and the host needs the areas anyway.
    setTimeout(reportHits, 0);
  }
  // Entrance animations move things after layout: measure again once they end.
  ['animationend', 'transitionend'].forEach(function (ev) { doc.addEventListener(ev, scheduleHits, true); });
  root.addEventListener('resize', function () { scheduleHits(); });
  if (root.ResizeObserver) {
    var ro = new root.ResizeObserver(scheduleHits);
    [els.card, els.bubble, els.badge, els.dock].forEach(function (el) { ro.observe(el); });
  }

  // --- input ----------------------------------------------------------------

  els.frog.addEventListener('click', function () { if (coach.view.card) closeCard(); else coach.toggleCard(); });
  // In the dojo a click anywhere strikes, like Space; in the preview it closes.
  els.dojo.addEventListener('click', function (e) {
    if (e.target.closest && e.target.closest('button')) return;
    if (coach.view.mode === 'dojo') coach.strike(); else if (coach.view.mode === 'preview') coach.endPreview();
  });
  els.corner.addEventListener('click', function () { coach.toggleCorner(); });
  els.bubble.addEventListener('click', function () { coach.dismissBubble(); });

  // Typing needs the panel to have the keyboard focus; ask whenever a field is used.
  doc.addEventListener('pointerdown', function (e) {
    if (e.target.closest && e.target.closest('input, textarea, select, .card')) post({ t: 'key' });
  }, true);

  doc.addEventListener('click', function (e) {
    var a = e.target.closest && e.target.closest('a[href]');
    if (!a) return;
    e.preventDefault();
    coach.openLink(a.getAttribute('href'));
  });

  doc.addEventListener('keydown', function (e) {
    var v = coach.view;
    if (v.mode === 'dojo') {
      if (e.key === 'Escape') { e.preventDefault(); coach.cancelDojo(); }
      else if ((e.key === ' ' || e.key === 'Enter') && !(e.target.closest && e.target.closest('.quiet'))) { e.preventDefault(); coach.strike(); }
      return;
    }
    if (v.mode === 'preview') {
      if (e.key === 'Escape' || e.key === 'Enter' || e.key === ' ') { e.preventDefault(); coach.endPreview(); }
      return;
    }
    if (v.mode === 'rest') {
      if (e.key === 'Escape') { e.preventDefault(); coach.skipBreak(); }
      return;
    }
    if (e.key === 'Escape' && v.card) {
      e.preventDefault();
      if (els.card.querySelector('.ask')) { els.card.querySelector('.ask .btn').click(); return; }
      closeCard(function () { els.frog.focus({ preventScroll: true }); });
    }
  });

  function flush() { coach.saveNow(); }
  root.addEventListener('pagehide', flush);
  root.addEventListener('beforeunload', flush);

  coach.on('render', render);
  coach.on('tick', live);
  // The rules card offers what is in front; nothing else follows the sample.
  coach.on('sample', function () {
    var el = els.stage.querySelector('[data-live="suggest"]');
    if (el) liveSuggestion(el);
  });
  render();
  reportHits();
  coach.start();
  // What the desktop lacks for the coach to see and act, said once, after the greeting.
  if (typeof root.TAVIK_NOTICE === 'string' && root.TAVIK_NOTICE) {
    coach.bubble(root.TAVIK_NOTICE, { ms: 30000 });
    render();
  }
})(this);
