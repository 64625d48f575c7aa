// Building the page's elements: `h` makes one, `btn` a button, `words` puts
// nodes into a translated sentence.
import { doc } from './state.js';

// --- DOM helper -----------------------------------------------------------

var PROPS = { value: 1, checked: 1, selected: 1, disabled: 1, hidden: 1 };
export function h(tag, attrs) {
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
export function add(el, kid) {
  if (kid === null || kid === undefined || kid === false) return;
  if (Array.isArray(kid)) { kid.forEach(function (k) { add(el, k); }); return; }
  el.appendChild(kid.nodeType ? kid : doc.createTextNode(String(kid)));
}
export function btn(label, onclick, cls, extra) {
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
export function userText(text) { return h('bdi', { dir: 'auto' }, text); }
// A translated sentence with things in it ("Logged to {project}."): each
// {name} is replaced by its node, wherever the language puts it.
export function words(text, nodes) {
  return text.split(/(\{\w+\})/).map(function (part) {
    var m = /^\{(\w+)\}$/.exec(part);
    return m && nodes[m[1]] !== undefined ? nodes[m[1]] : part;
  }).filter(function (part) { return part !== ''; });
}
export function svg(markup) { var d = h('span'); d.innerHTML = markup; return d.firstChild; }

// Addresses in text become links that open in the user's browser.
export function linkify(text) {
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
