// Aggregates in the table calculation commands: over plain columns and over
// expressions of each row, over numbers, texts and missing cells, and an
// aggregate whose argument fails at one row.
package main

import (
	"fmt"
	"strings"

	"github.com/brimvale-works/moxela"
)

func column(t *moxela.DataTable, name string) {
	fmt.Println(name, t.GetColByName(name).Data())
}

func main() {
	moxela.Config.SetUseColoredOutput(false)
	t := moxela.NewDataTable(
		moxela.NewDataList(1.5, -2.0, 4.0, 0.5).SetName("a"),
		moxela.NewDataList(1, 2, 3, 4).SetName("b"),
		moxela.NewDataList("2.5", "x", nil, true).SetName("c"))
	t.AddColUsingCCL("share", "A / SUM(A)")
	t.AddColUsingCCL("dev", "A - AVG(A * 2)")
	t.AddColUsingCCL("span", "MAX(A - B) - MIN(A / 2)")
	t.AddColUsingCCL("count", "COUNT(A & B, C)")
	t.AddColUsingCCL("mixed", "SUM(IF(B > 1, C, A))")
	t.AddColUsingCCL("both", "SUM(A * 2, C) + AVG(B * 1.5)")
	for _, name := range []string{"share", "dev", "span", "count", "mixed", "both"} {
		column(t, name)
	}

	// One row's argument fails: no column is added and the table says why.
	before := t.NumCols()
	t.AddColUsingCCL("bad", "SUM(IF(B == 3, 1 / 'x', A))")
	fmt.Println(t.NumCols() == before, t.Err() != nil)
	if e := t.Err(); e != nil {
		// The message names the time taken first.
		fmt.Println(strings.SplitN(e.Message, ": ", 2)[1])
	}

	// A script assigns an aggregate of a row expression to every row.
	t.ExecuteCCL("NEW('norm') = (A - AVG(A)) / (MAX(A) - MIN(A)); B = B * 0 + COUNT(A * B)")
	column(t, "norm")
	column(t, "b")
}
