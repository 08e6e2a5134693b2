// A tiny stand-in for the notebook engine behind the mock host: a few Go statements per line,
// results sent as "gonote:cell-result" events while the run goes on, Stop and Restart Kernel.
//   NAME := INT                     declares a variable
//   fmt.Println("text" | NAME | NAME + INT)   (\x1b colour sequences in the text become spans)
//   time.Sleep(N * time.Second | N * time.Minute)   waits, until Stop
//   import lines are skipped
//   panic("text")                   fails the cell

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&#34;', "'": '&#39;' })[c]);
}

// Foreground colours only, as the backend's conversion writes them.
function colourSpans(html) {
  return html.replace(/\x1b\[(\d+)m(.*?)\x1b\[0m/g, "<span class='ansi-fg-$1'>$2</span>");
}

class Stopped extends Error {}

export class MockNotebookEngine {
  constructor(emit) {
    this.emit = emit;
    this.variables = new Map();
    this.stopRequest = null; // resolves the sleep of a running cell
    this.stopped = false;
  }

  sleep(ms) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(resolve, ms);
      this.stopRequest = () => {
        clearTimeout(timer);
        reject(new Stopped('execution stopped'));
      };
    });
  }

  value(expression) {
    const literal = /^"(.*)"$/.exec(expression);
    if (literal) return literal[1].replace(/\\x1b/g, '\x1b');
    const sum = /^(\w+)(?:\s*\+\s*(\d+))?$/.exec(expression);
    if (!sum) throw new Error(`cannot evaluate ${expression}`);
    if (!this.variables.has(sum[1])) throw new Error(`undefined: ${sum[1]}`);
    return this.variables.get(sum[1]) + Number(sum[2] ?? 0);
  }

  async runCell(source) {
    let output = '';
    for (const line of source.split('\n').map((l) => l.trim()).filter(Boolean)) {
      let match;
      if ((match = /^(\w+)\s*:=\s*(\d+)$/.exec(line))) this.variables.set(match[1], Number(match[2]));
      else if ((match = /^fmt\.Println\((.*)\)$/.exec(line))) output += `${this.value(match[1])}\n`;
      else if ((match = /^time\.Sleep\((\d+) \* time\.(Second|Minute)\)$/.exec(line))) {
        await this.sleep(Number(match[1]) * (match[2] === 'Second' ? 1000 : 60000));
      } else if (line.startsWith('import ')) continue;
      else if ((match = /^panic\("(.*)"\)$/.exec(line))) throw new Error(`panic: ${match[1]}`);
      else throw new Error(`cannot run ${line}`);
    }
    return output;
  }

  /** ExecuteGonoteCells: -1 all cells, N cells 0 to N, -N-2 only cell N. */
  async execute(json, signedIndex) {
    const cells = JSON.parse(json).cells;
    let indexes;
    if (signedIndex === -1) indexes = cells.map((_c, i) => i);
    else if (signedIndex >= 0) indexes = cells.map((_c, i) => i).filter((i) => i <= signedIndex);
    else indexes = [-signedIndex - 2];
    if (indexes.some((i) => i >= cells.length)) throw new Error(`cell index out of range: ${signedIndex >= 0 ? signedIndex : -signedIndex - 2}`);
    this.stopped = false;
    const results = [];
    for (const index of indexes) {
      if (this.stopped) break;
      const { language, source } = cells[index];
      const result = { index, language, output: '' };
      try {
        if (language !== 'markdown') result.output = colourSpans(escapeHtml(await this.runCell(source)));
      } catch (err) {
        if (err instanceof Stopped) break;
        result.error = err.message;
      }
      results.push(result);
      this.emit('gonote:cell-result', result);
      if (result.error) break;
    }
    return results;
  }

  stop() {
    this.stopped = true;
    this.stopRequest?.();
    return null;
  }

  reset() {
    this.variables.clear();
    return null;
  }

  methods() {
    return {
      ExecuteGonoteCells: (json, signedIndex) => this.execute(json, signedIndex),
      StopGonoteExecution: () => this.stop(),
      ResetGonoteEnvironment: () => this.reset(),
    };
  }
}
