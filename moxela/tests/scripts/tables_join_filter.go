// Joins, row filters and row-name drops as scripts reach them: repeated and
// missing keys in every mode, joins on row names, a filter test called for
// every cell, and a large join whose work is split into parts.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
)

func show(label string, t *moxela.DataTable) {
	fmt.Println(label, t.ColNames())
	names := t.RowNames()
	for r, row := range t.To2DSlice() {
		fmt.Printf("  %v %q\n", row, names[r])
	}
}

func main() {
	moxela.Config.SetUseColoredOutput(false)
	left := moxela.NewDataTable(
		moxela.NewDataList(1, 2, 3, 2).SetName("id"),
		moxela.NewDataList("a", "b", "c", "d").SetName("v"))
	left.SetRowNames([]string{"r1", "", "r3", "r4"})
	right := moxela.NewDataTable(
		moxela.NewDataList("2", 4, 2.0).SetName("id"),
		moxela.NewDataList(10, 40, 20).SetName("v"))
	right.SetRowNames([]string{"r4", "s2", ""})
	modes := []struct {
		name string
		mode moxela.MergeMode
	}{{"inner", moxela.MergeModeInner}, {"outer", moxela.MergeModeOuter}, {"left", moxela.MergeModeLeft}, {"right", moxela.MergeModeRight}}
	for _, m := range modes {
		joined, err := left.Merge(right, moxela.MergeDirectionHorizontal, m.mode, "id")
		if err != nil {
			fmt.Println(m.name, "error:", err)
			continue
		}
		show("on id, "+m.name, joined)
	}
	byNames, err := left.Merge(right, moxela.MergeDirectionHorizontal, moxela.MergeModeOuter)
	fmt.Println("on row names, outer:", err)
	show("", byNames)
	_, err = left.Merge(right, moxela.MergeDirectionHorizontal, moxela.MergeModeInner, "nope")
	fmt.Println("missing key column:", err)

	calls := 0
	kept := left.FilterRows(func(letters string, name string, cell any) bool {
		calls++
		s, ok := cell.(string)
		return name == "v" && ok && s >= "c"
	})
	fmt.Println("filter calls:", calls)
	show("kept", kept)

	dropped := left.Clone().DropRowsByName("r3", "nope", "r3")
	fmt.Println("drop error:", dropped.Err().Message)
	show("after drop", dropped)

	// 200,000 rows against 50,000: each key of the second table once.
	ids := make([]any, 200000)
	for i := range ids {
		ids[i] = (i * 7919) % 60000
	}
	keys, values := make([]any, 50000), make([]any, 50000)
	for j := range keys {
		keys[j] = (j * 104729) % 50000
		values[j] = float64(keys[j].(int)) / 2
	}
	big := moxela.NewDataTable(moxela.NewDataList(ids...).SetName("k"))
	small := moxela.NewDataTable(moxela.NewDataList(keys...).SetName("k"), moxela.NewDataList(values...).SetName("half"))
	for _, m := range modes {
		joined, _ := big.Merge(small, moxela.MergeDirectionHorizontal, m.mode, "k")
		sum, nils := 0.0, 0
		for _, cell := range joined.GetColByName("half").Data() {
			if f, ok := cell.(float64); ok {
				sum += f
			} else {
				nils++
			}
		}
		first := joined.GetRow(0).Data()
		fmt.Printf("large %s: rows %d, half sum %.1f, nils %d, first row %v\n", m.name, joined.NumRows(), sum, nils, first)
	}
}
