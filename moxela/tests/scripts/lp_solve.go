// Solving models with the GLPK solver from a script: the report and "Additional Info" tables.
package main

import (
	"fmt"
	"os"
	"path/filepath"
	"strings"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/lp"
	"github.com/brimvale-works/moxela/lpgen"
)

func info(t *moxela.DataTable, row string) any { return t.GetRowByName(row).Get(0) }

// The report lines that carry the outcome, not the solver's timings.
func outcome(report *moxela.DataTable) []string {
	var lines []string
	for _, row := range report.To2DSlice() {
		line := row[0].(string)
		for _, p := range []string{"Rows(", "Columns(", "Status:", "Objective:"} {
			if strings.HasPrefix(line, p) {
				lines = append(lines, line)
			}
		}
	}
	return lines
}

func main() {
	moxela.Config.SetUseColoredOutput(false)
	m := lpgen.NewLPModel().
		SetObjective("Maximize", "5 x + 4 y").
		AddConstraint("6 x + 4 y <= 24").
		AddConstraint("x + 2 y <= 6").
		AddIntegerVar("x").
		AddIntegerVar("y")
	report, extra := lp.SolveModel(m, 30)
	fmt.Println(info(extra, "Status"), info(extra, "Warnings") == "", strings.Contains(info(extra, "Full Output").(string), "INTEGER OPTIMAL"))
	fmt.Println(extra.ColNames(), extra.NumRows(), report.NumCols())
	for _, l := range outcome(report) {
		fmt.Println(l)
	}

	dir, _ := os.MkdirTemp("", "lp-solve-")
	defer os.RemoveAll(dir)
	file := filepath.Join(dir, "m.lp")
	lpgen.ParseLingoModel_str("MIN= x + y;\nx + y >= 2;\nx - y = 1;").GenerateLPFile(file)
	report, extra = lp.SolveFromFile(file)
	fmt.Println(info(extra, "Status"))
	for _, l := range outcome(report) {
		fmt.Println(l)
	}

	report, extra = lp.SolveFromFile(file, 10, 20)
	fmt.Println(report == nil, extra == nil)

	bad := lpgen.NewLPModel().SetObjective("Maximize", "x").AddConstraint("x <= <= 1")
	report, extra = lp.SolveModel(bad)
	fmt.Println(report == nil, info(extra, "Status"), info(extra, "Warnings"), info(extra, "Iterations") == "")
}
