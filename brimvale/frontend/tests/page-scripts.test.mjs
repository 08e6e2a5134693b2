// Scripts typed in the editor and run through the real test host: the library, its chart package
// and standard packages, as a user reaches them from the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { usingRealHost } from './support/host.mjs';
import { pasteIntoEditor, withPage } from './support/session.mjs';

const SCRIPT = `package main

import (
	"encoding/json"
	"fmt"
	"math/big"
	"os"
	"path/filepath"
	"reflect"
	"strings"
	"text/tabwriter"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/gplot"
)

type Row struct {
	Name  string \`json:"name"\`
	Count int    \`json:"count"\`
}

func main() {
	list := moxela.NewDataList(3, 5, 2)
	chart := gplot.CreateBarChart(gplot.BarChartConfig{XAxis: []string{"a", "b", "c"}, Data: list})
	target := filepath.Join(os.TempDir(), "page-chart.png")
	gplot.SaveChart(chart, target)
	info, err := os.Stat(target)
	fmt.Println("chart saved:", err == nil && info.Size() > 0)

	data, _ := json.Marshal([]Row{{"a", 1}, {"b", 2}})
	fmt.Println(string(data))
	fmt.Println(reflect.TypeOf(Row{}).Field(1).Tag.Get("json"))
	fmt.Println(new(big.Int).Exp(big.NewInt(2), big.NewInt(100), nil))
	var out strings.Builder
	w := tabwriter.NewWriter(&out, 0, 4, 1, ' ', 0)
	fmt.Fprintln(w, "x\\ty")
	w.Flush()
	fmt.Print(out.String())
	fmt.Println("done")
}
`;

const EXPECTED = [
  'chart saved: true',
  '[{"name":"a","count":1},{"name":"b","count":2}]',
  'count',
  '1267650600228229401496703205376',
  'x y',
  'done',
];

test('a script importing the chart package and standard packages runs from the editor', {
  skip: usingRealHost() ? false : 'needs the test host',
}, async () => {
  await withPage({}, async ({ page, errors }) => {
    await pasteIntoEditor(page, SCRIPT, 'tabwriter');
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() => /done|rror/.test(document.querySelector('#result-output')?.textContent ?? ''), null, { timeout: 120000 });
    const output = (await page.textContent('#result-output')).trim().split('\n').map((line) => line.trimEnd());
    assert.deepEqual(output, EXPECTED);
    assert.deepEqual(errors.filter((e) => !/favicon/.test(e)), []);
  });
});
