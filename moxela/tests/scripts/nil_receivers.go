// A nil list or table, as receiver or argument, is a Go panic the script can recover from.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
)

func try(name string, f func()) {
	defer func() { fmt.Printf("%-28s %v\n", name, recover()) }()
	f()
}

func main() {
	moxela.Config.SetUseColoredOutput(false)
	var nilList *moxela.DataList
	var nilTable *moxela.DataTable
	var nilIface moxela.IDataList
	list := moxela.NewDataList(1, 2, 3)
	table := moxela.NewDataTable(moxela.NewDataList(1))
	try("nil list receiver", func() { nilList.Sum() })
	try("nil list mutator", func() { nilList.Append(1) })
	try("nil table receiver", func() { nilTable.NumRows() })
	try("nil list argument", func() { list.AppendDataList(nilList) })
	try("nil interface argument", func() { list.Concat(nil) })
	try("nil table argument", func() { table.Merge(nilTable, moxela.MergeDirectionVertical, moxela.MergeModeInner) })
	try("nil interface receiver", func() { nilIface.Len() })
	try("nil callback", func() { list.Filter(nil) })
	try("nil list in a table", func() { moxela.NewDataTable(nilList) })
	fmt.Println(list.Len(), table.NumRows())
	// Show tells a nil list apart from no value at all.
	moxela.Show("typed nil", nilList)
	moxela.Show("nothing", nil)
}
