// The code-editor component as the page loads it: editor core, features and the languages it colours.
import * as monaco from 'monaco-esm/editor/editor.api.js';
import 'monaco-esm/features/register.all.js';
import 'monaco-esm/base/browser/ui/codicons/codicon/codicon.css';
import 'monaco-esm/base/browser/ui/codicons/codicon/codicon-modifiers.css';
import 'monaco-esm/languages/definitions/go/register.js';
import 'monaco-esm/languages/definitions/javascript/register.js';
import 'monaco-esm/languages/definitions/typescript/register.js';
import 'monaco-esm/languages/definitions/html/register.js';
import 'monaco-esm/languages/definitions/css/register.js';
import 'monaco-esm/languages/definitions/scss/register.js';
import 'monaco-esm/languages/definitions/less/register.js';
import 'monaco-esm/languages/definitions/markdown/register.js';
import 'monaco-esm/languages/definitions/xml/register.js';
import 'monaco-esm/languages/definitions/yaml/register.js';
import 'monaco-esm/languages/definitions/python/register.js';
import 'monaco-esm/languages/definitions/ruby/register.js';
import 'monaco-esm/languages/definitions/java/register.js';
import 'monaco-esm/languages/definitions/cpp/register.js';
import 'monaco-esm/languages/definitions/csharp/register.js';
import 'monaco-esm/languages/definitions/php/register.js';
import 'monaco-esm/languages/definitions/shell/register.js';
import 'monaco-esm/languages/definitions/sql/register.js';
import 'monaco-esm/languages/definitions/r/register.js';
import 'monaco-esm/languages/definitions/swift/register.js';
import 'monaco-esm/languages/definitions/kotlin/register.js';
import 'monaco-esm/languages/definitions/rust/register.js';
import 'monaco-esm/languages/definitions/dockerfile/register.js';
import 'monaco-esm/languages/features/json/register.js';

// Workers are separate same-origin scripts next to the page.
self.MonacoEnvironment = {
  getWorker(_moduleId, label) {
    const file = label === 'json' ? 'json.worker.js' : 'editor.worker.js';
    return new Worker(new URL(file, document.baseURI));
  },
};

export { monaco };
