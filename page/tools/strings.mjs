// The page's user-visible texts, found by reading its sources: the English
// literal of every I.t, I.tn and I.mark call, and every line Master Tolm
// says. A catalog (locale/<lang>.json) must hold exactly these keys.
import { readFileSync, readdirSync } from 'node:fs';
import { LINES } from '../coach/lines.js';

const pageDir = new URL('../', import.meta.url);

const LIT = String.raw`'((?:[^'\\\n]|\\.)*)'`;
const CALLS = [
  new RegExp(String.raw`\bI\.(?:t|mark)\(\s*${LIT}`, 'g'),
  new RegExp(String.raw`\bI\.tn\([^'()]*(?:\([^'()]*\)[^'()]*)*,\s*${LIT},\s*${LIT}`, 'g')
];

const unescape = (s) => s.replace(/\\u([0-9a-fA-F]{4})/g, (m, h) => String.fromCharCode(parseInt(h, 16))).replace(/\\(.)/g, '$1');

// Text -> the files it comes from.
export function pageStrings() {
  const found = new Map();
  const note = (text, where) => { if (!found.has(text)) found.set(text, new Set()); found.get(text).add(where); };
  const sources = ['coach', 'view'].flatMap(function walk(d) {
    return readdirSync(new URL(d, pageDir), { withFileTypes: true }).flatMap((e) => e.isDirectory() ? walk(`${d}/${e.name}`) : [`${d}/${e.name}`]);
  });
  for (const name of sources.filter((n) => n.endsWith('.js')).sort()) {
    const src = readFileSync(new URL(name, pageDir), 'utf8');
    for (const re of CALLS) for (const m of src.matchAll(re)) m.slice(1).filter((x) => x !== undefined).forEach((x) => note(unescape(x), name));
  }
  for (const list of Object.values(LINES)) list.forEach((x) => note(x, 'lines.js'));
  return found;
}

// The {names} a text fills in; a translation must keep every one.
export const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

export function readCatalog(lang) {
  return JSON.parse(readFileSync(new URL(`../locale/${lang}.json`, import.meta.url), 'utf8'));
}
