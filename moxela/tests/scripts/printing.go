// Lists and tables held as values print like pointers to records: once, with nested objects as addresses.
package main

import (
	"fmt"
	"strings"

	"github.com/brimvale-works/moxela"
)

func main() {
	inner := moxela.NewDataList(2, 3).SetName("in")
	outer := moxela.NewDataList(1, inner)
	self := moxela.NewDataList(1)
	self.Append(self)
	table := moxela.NewDataTable(outer).SetName("T")
	texts := []struct {
		name string
		text string
		want string
	}{
		{"list at top level", fmt.Sprint(inner), "&{[2 3] in "},
		{"list with %+v", fmt.Sprintf("%+v", inner), "&{data:[2 3] name:in creationTimestamp:"},
		{"list holding a list", fmt.Sprint(outer), "&{[1 0x"},
		{"list holding itself", fmt.Sprint(self), "&{[1 0x"},
		{"list inside a slice", fmt.Sprint([]any{inner}), "[0x"},
		{"table", fmt.Sprint(table), "&{[0x"},
	}
	for _, t := range texts {
		fmt.Printf("%-20s %v\n", t.name, strings.HasPrefix(t.text, t.want))
	}
	fmt.Println(strings.Contains(fmt.Sprint(table), "] T "))
	// Type names are Go's: a list held by a list or a table is a *moxela.DataList.
	fmt.Printf("%T %T\n", outer.Get(1), table.GetElement(1, "A"))
	outer.ShowTypes()
	table.ShowTypes()
}
