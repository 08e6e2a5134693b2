// Workbook sheets read from scripts: the root reader and the table shorthand's Excel source.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

const book = "moxela/tests/data/excel_reader.xlsx"

func main() {
	dt, err := moxela.ReadExcelSheet(book, "both", true, true)
	fmt.Println(err, dt.NumCols(), dt.GetColNameByNumber(0), dt.GetColNameByNumber(1))
	name, _ := dt.GetRowNameByIndex(1)
	fmt.Println(name, dt.GetElement(1, "B"))
	dup, _ := moxela.ReadExcelSheet(book, "dup", false, true)
	fmt.Println(dup.GetColNameByNumber(1), dup.GetElement(0, "B"))
	_, err = moxela.ReadExcelSheet(book, "missing", false, false)
	fmt.Println(err)
	_, err = moxela.ReadExcelSheet(book, "empty", false, false)
	fmt.Println(err)

	from := moxs.DT.From(moxs.Excel{FilePath: book, SheetName: "both",
		InputOpts: moxs.Excel_inOpts{FirstCol2RowNames: true, FirstRow2ColNames: true}})
	from.Show()
}
