// Checks values against protocol.json, the one description of what crosses
// between the page and its host.
import { readFileSync } from 'node:fs';

export const table = JSON.parse(readFileSync(new URL('../protocol.json', import.meta.url), 'utf8'));

export const TYPES = ['string', 'number', 'boolean', 'object', 'array', 'any'];

export const typeOf = (v) => (v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v);

// What is wrong with `value` by descriptor `d`, each problem saying where.
export function problems(value, d, where) {
  if (d.type !== 'any' && typeOf(value) !== d.type) return [`${where}: ${typeOf(value)}, not ${d.type}`];
  const out = [];
  if (d.type === 'number' && !Number.isFinite(value)) out.push(`${where}: ${value} is not a finite number`);
  if (d.values && !d.values.includes(value)) out.push(`${where}: ${JSON.stringify(value)} is none of ${d.values.join(', ')}`);
  if (d.length !== undefined && value.length !== d.length) out.push(`${where}: ${value.length} long, not ${d.length}`);
  if (d.items) value.forEach((x, i) => out.push(...problems(x, d.items, `${where}[${i}]`)));
  if (d.members) out.push(...memberProblems(value, d.members, where));
  return out;
}

function memberProblems(obj, members, where) {
  const out = [];
  for (const k of Object.keys(obj)) if (!members[k]) out.push(`${where}.${k}: not in the table`);
  for (const [k, m] of Object.entries(members)) {
    if (k in obj) out.push(...problems(obj[k], m, `${where}.${k}`));
    else if (m.required) out.push(`${where}.${k}: required but missing`);
  }
  return out;
}

// What is wrong with one message the page posted.
export function messageProblems(msg) {
  if (typeOf(msg) !== 'object' || typeof msg.t !== 'string') return [`${JSON.stringify(msg)}: not an object with a text "t"`];
  const row = table.messages[msg.t];
  if (!row) return [`"${msg.t}" is not a message type`];
  const { t, ...fields } = msg;
  return memberProblems(fields, row.fields, t);
}
