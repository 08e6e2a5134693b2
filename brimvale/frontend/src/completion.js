// Go completion in the main editor: the interpreter's symbol list, Go's words and the document's own types.
import { monaco } from './monaco.js';
import { state } from './state.js';
import { GO_BASIC_TYPES, GO_KEYWORDS, analyse, memberChain, resolveChain } from './completion-analysis.js';

let cached = { uri: '', version: -1, analysis: null };

// The analysis runs at most once per document version.
function analysisOf(model) {
  const uri = model.uri.toString();
  const version = model.getVersionId();
  if (cached.uri !== uri || cached.version !== version) {
    cached = { uri, version, analysis: analyse(model.getValue()) };
  }
  return cached.analysis;
}

function memberItems(chain, analysis, range) {
  const Kind = monaco.languages.CompletionItemKind;
  let type = resolveChain(chain, analysis);
  if (!type) type = analysis.variables.get(chain) ?? chain;
  const record = analysis.structs.get(type);
  if (record) {
    return [
      ...record.fields.map((f) => ({ label: f, kind: Kind.Field, detail: `${type} field`, insertText: f, range })),
      ...record.methods.map((m) => ({ label: m, kind: Kind.Method, detail: `${type} method`, insertText: m, range })),
    ];
  }
  const prefix = `${chain}.`;
  return state.symbols
    .filter((s) => s.startsWith(prefix))
    .map((s) => {
      const label = s.slice(prefix.length);
      return {
        label,
        kind: Kind.Function,
        detail: `${chain} package`,
        documentation: `Member from ${chain}`,
        insertText: label,
        range,
      };
    });
}

function plainItems(analysis, range) {
  const Kind = monaco.languages.CompletionItemKind;
  const symbols = state.symbols.map((s) => {
    const pkg = s.slice(0, s.indexOf('.'));
    return { label: s, kind: Kind.Function, detail: `${pkg} package`, documentation: `Function from ${pkg}`, insertText: s, range };
  });
  const keywords = GO_KEYWORDS.map((k) => ({ label: k, kind: Kind.Keyword, insertText: k, range }));
  const basics = GO_BASIC_TYPES.map((t) => ({ label: t, kind: Kind.TypeParameter, insertText: t, range }));
  const types = [...analysis.structs.keys()].map((t) => ({
    label: t,
    kind: Kind.Struct,
    detail: 'struct type',
    insertText: t,
    range,
  }));
  return [...symbols, ...keywords, ...basics, ...types];
}

function provideCompletionItems(model, position) {
  const before = model.getLineContent(position.lineNumber).slice(0, position.column - 1);
  const word = model.getWordUntilPosition(position);
  const range = {
    startLineNumber: position.lineNumber,
    endLineNumber: position.lineNumber,
    startColumn: word.startColumn,
    endColumn: position.column,
  };
  const analysis = analysisOf(model);
  const chain = memberChain(before);
  const suggestions = chain ? memberItems(chain, analysis, range) : plainItems(analysis, range);
  return { suggestions };
}

// Registered once, at start-up, for Go, with "." as the trigger character.
export function registerGoCompletion() {
  monaco.languages.registerCompletionItemProvider('go', { triggerCharacters: ['.'], provideCompletionItems });
}
