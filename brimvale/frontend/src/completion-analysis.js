// Go completion without a parser: the symbol list, Go's words, and a line-pattern analysis of
// the document (struct types, their fields and methods, aliases, the struct type of variables).

const IDENT = '[A-Za-z_][A-Za-z0-9_]*';

export const GO_KEYWORDS = [
  'break', 'case', 'chan', 'const', 'continue', 'default', 'defer', 'else', 'fallthrough', 'for', 'func', 'go',
  'goto', 'if', 'import', 'interface', 'map', 'package', 'range', 'return', 'select', 'struct', 'switch', 'type',
  'var',
];

export const GO_BASIC_TYPES = [
  'string', 'int', 'int8', 'int16', 'int32', 'int64', 'uint', 'uint8', 'uint16', 'uint32', 'uint64', 'float32',
  'float64', 'bool', 'byte', 'rune', 'error',
];

const MAX_ALIAS_STEPS = 10;

const cutComment = (line) => {
  const at = line.indexOf('//');
  return at < 0 ? line : line.slice(0, at);
};

const newRecord = () => ({ fields: [], fieldTypes: new Map(), methods: [] });

// The base type of a type text: the element or value type, without stars, brackets or package.
export function baseType(text) {
  let t = String(text ?? '').trim();
  if (!t) return '';
  t = t.replace(/\s*\([^()]*\)\s*$/, '');
  t = t.replace(/^\*+/, '');
  const map = /^map\[[^\]]*\](.*)$/.exec(t);
  if (map) t = map[1].trim();
  const chan = /^(?:<-\s*)?chan(?:\s*<-)?\s+(.*)$/.exec(t);
  if (chan) t = chan[1].trim();
  for (;;) {
    const slice = /^\[[0-9]*\](.*)$/.exec(t);
    if (!slice) break;
    t = slice[1].trim();
  }
  t = t.replace(/^\*+/, '');
  const dot = t.lastIndexOf('.');
  return dot >= 0 ? t.slice(dot + 1) : t;
}

function structBodies(text, structs) {
  const head = new RegExp(`\\btype\\s+(${IDENT})\\s+struct\\s*\\{`, 'g');
  for (let m = head.exec(text); m; m = head.exec(text)) {
    const start = m.index + m[0].length;
    const close = text.indexOf('\n}', start);
    const body = close < 0 ? text.slice(start) : text.slice(start, close);
    const record = newRecord();
    for (let line of body.split('\n')) {
      line = cutComment(line).trim();
      if (!line || line.startsWith('}')) continue;
      const tick = line.indexOf('`');
      if (tick >= 0) line = line.slice(0, tick).trim();
      const named = new RegExp(`^(${IDENT}(?:\\s*,\\s*${IDENT})*)\\s+(\\S.*)$`).exec(line);
      if (named) {
        for (const name of named[1].split(',').map((s) => s.trim())) {
          record.fields.push(name);
          record.fieldTypes.set(name, named[2].trim());
        }
        continue;
      }
      const embedded = new RegExp(`^\\*?(${IDENT}(?:\\.${IDENT})*)$`).exec(line);
      if (embedded) {
        const parts = embedded[1].split('.');
        const name = parts[parts.length - 1];
        record.fields.push(name);
        record.fieldTypes.set(name, line.replace(/\s+/g, ''));
      }
    }
    structs.set(m[1], record);
  }
}

function methodsOf(text, structs) {
  const re = new RegExp(`\\bfunc\\s*\\(\\s*${IDENT}\\s+\\*?\\s*(${IDENT})\\s*\\)\\s*(${IDENT})\\s*\\(`, 'g');
  for (let m = re.exec(text); m; m = re.exec(text)) {
    if (!structs.has(m[1])) structs.set(m[1], newRecord());
    const record = structs.get(m[1]);
    if (!record.methods.includes(m[2])) record.methods.push(m[2]);
  }
}

function aliasesOf(lines, structs, aliases) {
  const re = new RegExp(`^type\\s+(${IDENT})\\s*(=)?\\s*(${IDENT})\\s*$`);
  for (const raw of lines) {
    const line = cutComment(raw).trim();
    if (line.includes(' struct') || line.includes(' interface')) continue;
    const m = re.exec(line);
    if (!m || !structs.has(m[3]) || m[1] === m[3]) continue;
    const target = structs.get(m[3]);
    structs.set(m[1], {
      fields: [...target.fields],
      fieldTypes: new Map(target.fieldTypes),
      methods: [...target.methods],
    });
    aliases.set(m[1], m[3]);
  }
}

const VARIABLE_FORMS = [
  new RegExp(`\\bvar\\s+(${IDENT})\\s+\\*?(${IDENT})\\b`),
  new RegExp(`\\bvar\\s+(${IDENT})\\s*=\\s*&?(${IDENT})\\s*\\{`),
  new RegExp(`\\b(${IDENT})\\s*:=\\s*&?(${IDENT})\\s*\\{`),
  new RegExp(`\\b(${IDENT})\\s*:=\\s*new\\(\\s*(${IDENT})\\s*\\)`),
  new RegExp(`\\b(${IDENT})\\s*:=\\s*&?(${IDENT})\\s*\\(`),
  new RegExp(`\\bvar\\s+(${IDENT})\\s*=\\s*new\\(\\s*(${IDENT})\\s*\\)`),
];

// The analysis of one document text.
export function analyse(text) {
  const structs = new Map();
  const aliases = new Map();
  const variables = new Map();
  const lines = String(text).split('\n');
  structBodies(String(text), structs);
  methodsOf(String(text), structs);
  aliasesOf(lines, structs, aliases);
  const resolve = (t) => resolveType(t, aliases);
  for (const raw of lines) {
    const line = cutComment(raw);
    for (const form of VARIABLE_FORMS) {
      const m = form.exec(line);
      if (m && structs.has(m[2])) variables.set(m[1], resolve(m[2]));
    }
  }
  return { structs, aliases, variables };
}

// A type text resolved: its base type, then through the aliases (at most 10 steps).
export function resolveType(text, aliases) {
  let t = baseType(text);
  for (let i = 0; i < MAX_ALIAS_STEPS && aliases.has(t); i++) t = aliases.get(t);
  return t;
}

// The struct type a dotted chain leads to, or '' when it does not resolve.
export function resolveChain(chain, analysis) {
  const parts = chain.split('.');
  let current;
  if (analysis.variables.has(parts[0])) current = analysis.variables.get(parts[0]);
  else if (analysis.structs.has(parts[0])) current = parts[0];
  else return '';
  current = resolveType(current, analysis.aliases);
  for (const part of parts.slice(1)) {
    const record = analysis.structs.get(current);
    if (!record || !record.fieldTypes.has(part)) return '';
    current = resolveType(record.fieldTypes.get(part), analysis.aliases);
  }
  return current;
}

// The chain before the cursor when the text ends with identifiers joined by dots and a dot.
export function memberChain(textBeforeCursor) {
  const m = new RegExp(`(${IDENT}(?:\\.${IDENT})*)\\.$`).exec(textBeforeCursor);
  return m ? m[1] : null;
}
