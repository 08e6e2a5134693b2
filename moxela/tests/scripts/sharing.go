// A list or table is one object for the script and the library: every route reaches the same one.
package main

import (
	"fmt"
	"time"

	"github.com/brimvale-works/moxela"
)

func main() {
	moxela.Config.SetUseColoredOutput(false)
	a := moxela.NewDataList(1, 2)
	t := moxela.NewDataTable(a)
	var jobList *moxela.DataList
	a.AtomicDo(func(l *moxela.DataList) { jobList = l })
	var jobTable *moxela.DataTable
	t.AtomicDo(func(x *moxela.DataTable) { jobTable = x })
	same := []struct {
		name string
		ok   bool
	}{
		{"mutator returns its list", a.Append(3) == a},
		{"job gets the list itself", jobList == a},
		{"job gets the table itself", jobTable == t},
		{"same through interface", moxela.IDataList(jobList) == moxela.IDataList(a)},
		{"clone is another list", a.Clone() != a},
		{"table mutator returns it", t.SetName("T") == t},
		{"column is a copy", t.GetColByNumber(0) != a},
	}
	for _, s := range same {
		fmt.Printf("%-26s %v\n", s.name, s.ok)
	}
	// A change through one holder shows through every other.
	jobList.Append(4)
	held := []any{a}
	fmt.Println(a.Data(), held[0].(moxela.IDataList).Len())
	// Lists as map keys: identity, as Go pointers.
	seen := map[*moxela.DataList]string{a: "a"}
	fmt.Println(seen[jobList], len(seen))
	// Variadics: separate values pack a new slice; s... passes the slice itself.
	values := []any{"x", "y"}
	b := moxela.NewDataList(values...)
	values[0] = "changed"
	fmt.Println(b.Data(), moxela.NewDataList(values, 5).Len())
	// Nil and empty stay apart.
	var none []any
	fmt.Println(moxela.NewDataList(none...).Len(), moxela.NewDataList(nil).Len())
	// SortTimes sorts the caller's own slice.
	times := []time.Time{time.Unix(30, 0), time.Unix(10, 0), time.Unix(20, 0)}
	moxela.SortTimes(times)
	for _, tm := range times {
		fmt.Print(tm.Unix(), " ")
	}
	fmt.Println()
	t.Show()
}
