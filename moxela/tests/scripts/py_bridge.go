// Python from a script: results bound to lists, tables and plain variables, errors, a deadline,
// placeholders and the package operations, in an environment that the stand-in uv builds.
package main

import (
	"context"
	"errors"
	"fmt"
	"os"
	"path/filepath"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/py"
)

func main() {
	src, _ := os.Getwd()
	dir, _ := os.MkdirTemp("", "py-script-")
	defer os.RemoveAll(dir)
	os.Setenv("PATH", filepath.Join(src, "moxela/tests/data/py")+":"+os.Getenv("PATH"))
	os.Setenv("MOXELA_PY_ENV_DIR", filepath.Join(dir, "env"))
	os.Chdir(dir) // a run's folder is not where the environment goes

	var n float64
	fmt.Println("number:", py.RunCode(&n, "print('from python', flush=True)\nmoxela_return(6 * 7)"), n)

	_, named := os.Stat(filepath.Join(dir, "env", ".venv"))
	_, here := os.Stat(filepath.Join(dir, ".moxela_env"))
	fmt.Println("environment in the named folder:", named == nil, "in the run's folder:", here == nil)

	var m map[string]any
	fmt.Println("map:", py.RunCode(&m, "moxela_return({'a': [1, 'x', None]})"), m)

	var l moxela.IDataList
	err := py.RunCode(&l, "moxela_return(pd.Series([1.5, 2.5], name='s'))")
	fmt.Println("series:", err, l.GetName(), l.Data())

	var t *moxela.DataTable
	err = py.RunCodef(&t, "moxela_return(pd.DataFrame({'a': $v1, 'b': $v2}))", []int64{1, 2}, []string{"x", "$v1"})
	fmt.Println("frame:", err, t.ColNames(), t.RowNames(), t.To2DSlice())

	var sum float64
	err = py.RunCodef(&sum, "moxela_return(float($v1.sum()))", moxela.NewDataList(1, 2, 3.5))
	fmt.Println("list argument:", err, sum)

	fmt.Println("raise:", py.RunCode(nil, "raise ValueError('no such column: x')"))
	fmt.Println("value target:", py.RunCode(moxela.NewDataList(), "moxela_return([1])"))
	var table moxela.IDataTable
	fmt.Println("bad rows:", py.RunCode(&table, "moxela_return([[1, 2], 'x'])"))

	err = py.RunCodeWithTimeout(200*time.Millisecond, nil, "import time\ntime.sleep(5)")
	fmt.Println("timeout:", err, errors.Is(err, context.DeadlineExceeded))

	fmt.Println("install:", py.PipInstall("tabulate==0.9.0"))
	packages, err := py.PipList()
	fmt.Println("list:", err, packages["tabulate==0.9.0"], len(packages))
	fmt.Println("uninstall:", py.PipUninstall("tabulate==0.9.0"))
	fmt.Println("option-like name:", py.PipInstall("--index-url=http://example.invalid"))
	frozen, err := py.PipFreeze()
	fmt.Println("freeze:", err, frozen[0])
}
