// Every form of entry in the root and parallel tables, with the types scripts see.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/parallel"
)

// Untyped text constants of the library work in constant expressions.
const banner = "v" + moxela.Version + " " + moxela.VersionName

func main() {
	moxela.Config.SetUseColoredOutput(false)
	var cfg moxela.DataTableSortConfig
	var list moxela.IDataList = moxela.NewDataList(1, 2)
	var table moxela.IDataTable = moxela.NewDataTable(moxela.NewDataList(1))
	cases := []struct {
		form  string
		value any
	}{
		{"function", moxela.NewDataList},
		{"function result", moxela.NewDataList()},
		{"table", moxela.NewDataTable()},
		{"record type", cfg},
		{"list interface", list},
		{"table interface", table},
		{"typed constant", moxela.LogLevelWarning},
		{"typed constant", moxela.MergeModeRight},
		{"typed constant", moxela.ErrPoppingModeLIFO},
		{"untyped constant", moxela.Version},
		{"constant expression", banner},
		{"variable", moxela.Config},
		{"variable", moxela.ToFloat64},
		{"variable", moxela.ToFloat64Safe},
		{"variable", moxela.ReadSlice2D},
		{"error record", moxela.NewDataList().Drop(3).Err()},
		{"error records", moxela.GetErrorsByPackage("nobody")},
		{"parallel group", parallel.GroupUp()},
	}
	for _, c := range cases {
		switch v := c.value.(type) {
		case string, moxela.LogLevel, moxela.MergeMode, moxela.ErrPoppingMode:
			fmt.Printf("%-20s %-28T %v\n", c.form, v, v)
		default:
			fmt.Printf("%-20s %T\n", c.form, v)
		}
	}
	// Named constants keep their types in expressions.
	level := moxela.LogLevelDebug + 1
	fmt.Printf("%T %v %v\n", level, level == moxela.LogLevelInfo, moxela.Config.GetLogLevel() == moxela.LogLevelInfo)
	// Struct types of the library are ordinary records for scripts.
	cfg = moxela.DataTableSortConfig{ColumnName: "price", Descending: true}
	fmt.Printf("%+v\n", cfg)
}
