// The table shorthand: the notebook's forms, every source kind of From, Col, Row, At, Push and CCL.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

func show(what string, t *moxela.DataTable) {
	if t == nil {
		fmt.Println(what, "no table")
		return
	}
	fmt.Println(what, t.ColNames(), t.RowNames(), t.To2DSlice())
}

func main() {
	// The forms the notebook engine writes.
	fmt.Printf("%T %v\n", moxs.DT.Of([][]any{{1, "a"}, {2, "b"}}), moxs.DT.Of([][]any{{1, "a"}}).DataTable.NumCols())
	fmt.Println(moxs.DT.Of(nil).DataTable == nil, moxs.DT.From(nil).DataTable == nil)
	fmt.Printf("%T\n", moxs.DT.Of([][]any{{1}}).DataTable)

	show("2D", moxs.DT.Of([][]any{{1, "a"}, {2, "b"}}).DataTable)
	show("2D float", moxs.DT.Of([][]float64{{1.5}, {2.5}}).DataTable)
	show("list", moxs.DT.Of(moxela.NewDataList(1, 2).SetName("v")).DataTable)
	show("shorthand", moxs.DT.Of(moxs.DL.Of(3, 4)).DataTable)
	show("lists", moxs.DT.Of([]*moxela.DataList{moxela.NewDataList(1).SetName("x"), moxela.NewDataList(2, 3).SetName("x")}).DataTable)
	src := moxela.NewDataList(1, 2).SetName("s")
	copied := moxs.DT.Of(moxs.DLs{src, moxs.DL.Of(5), *moxs.DL.Of(6)})
	src.Update(0, 9)
	show("DLs", copied.DataTable)
	show("row", moxs.DT.Of(moxs.Row{"a": 1, "b": 2}).DataTable)
	show("row by name", moxs.DT.From(moxs.Row{moxs.Name("price"): 1.5}).DataTable)
	show("rows", moxs.DT.Of(moxs.Rows{{moxs.Name("a"): 1}, {moxs.Name("b"): 2}}).DataTable)
	show("col", moxs.DT.Of(moxs.Col{0: 7, 1: 8, 2: 9}).DataTable)
	show("cols", moxs.DT.Of(moxs.Cols{{0: 1, 1: 2}, {"A": 3}}).DataTable)
	show("list of Col", moxs.DT.Of([]moxs.Col{{moxs.Name("x"): 1}}).DataTable)
	show("text map", moxs.DT.Of(map[string]any{"A": 1, "B": 2}).DataTable)
	show("int map", moxs.DT.Of(map[int]any{0: 1, 1: 2}).DataTable)
	show("csv", moxs.DT.Of(moxs.CSV{String: "n,v\nx,1\ny,2\n", InputOpts: moxs.CSV_inOpts{FirstCol2RowNames: true, FirstRow2ColNames: true}}).DataTable)
	show("json", moxs.DT.Of(moxs.JSON{Bytes: []byte(`{"k":"v"}`)}).DataTable)

	// Cells, rows and columns.
	tab := moxs.DT.Of([][]any{{1, 3}, {2, 4}})
	tab.SetColNames([]string{"a", "b"})
	tab.SetRowNameByIndex(1, "r2")
	fmt.Println(tab.Col(0).Data(), tab.Col(-2).GetName(), tab.Col("B").Data(), tab.Col("a").Data(), tab.Col(moxs.Name("b")).Data())
	fmt.Println(tab.Row(1).Data(), tab.Row(-1).GetName(), tab.Row(moxs.Name("r2")).Data())
	fmt.Println(tab.At(0, 1), tab.At(0, "B"), tab.At(0, moxs.Name("b")), tab.At(moxs.Name("r2"), moxs.Name("a")), tab.At(0, "Z"))
	fmt.Printf("%T %v\n", tab.Col(0), tab.Col(5).DataList == nil)

	// Push appends in place and chains.
	fmt.Println(tab.Push(moxs.Row{"A": 5, "B": 6}).Push(moxs.Col{0: 7, 1: 8}) == tab)
	tab.Push(moxs.DL.Of(9))
	tab.Push(moxs.Rows{{moxs.Name("a"): 10}, {moxs.Name("b"): 11}})
	show("pushed", tab.DataTable)

	// CCL runs on the same table and hands it back in a new shorthand.
	out := tab.CCL("NEW('s') = A + B")
	fmt.Println(out != tab, out.DataTable == tab.DataTable, tab.NumCols())

	var it moxela.IDataTable = tab
	fmt.Println(it.NumRows())
	moxela.Show("small", moxs.DT.Of([][]any{{1, "x"}}))
}
