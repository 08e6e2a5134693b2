// Conversions between CSV files and workbooks from scripts, and the root package's sheet reader on the result.
package main

import (
	"fmt"
	"os"
	"path/filepath"
	"strings"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/csvxl"
)

// The encoding constants are untyped texts: usable where a constant text is required.
const detect string = csvxl.Auto + "/" + csvxl.Big5 + "/" + csvxl.UTF8

func main() {
	dir, err := os.MkdirTemp("", "csvxl-script-")
	if err != nil {
		fmt.Println(err)
		return
	}
	defer os.RemoveAll(dir)
	show := func(err error) {
		if err == nil {
			fmt.Println("ok")
			return
		}
		fmt.Println(strings.ReplaceAll(err.Error(), dir, "DIR"))
	}
	fmt.Println(detect)

	os.WriteFile(filepath.Join(dir, "sales.csv"), []byte("id,region,amount\nr1,north,1200.50\nr2,south,007\n"), 0o644)
	os.WriteFile(filepath.Join(dir, "big5.csv"), []byte("\xA4\xA4\xA4\xE5,x\n"), 0o644)
	book := filepath.Join(dir, "book.xlsx")
	show(csvxl.CsvToExcel([]string{filepath.Join(dir, "sales")}, nil, book))
	show(csvxl.AppendCsvToExcel([]string{filepath.Join(dir, "big5.csv")}, []string{"chinese"}, book, csvxl.Big5))

	dt, err := moxela.ReadExcelSheet(book, "sales", true, true)
	show(err)
	fmt.Println(dt.NumCols(), dt.GetColNameByNumber(0), dt.GetColNameByNumber(1), dt.GetElement(1, "B"))
	zh, _ := moxela.ReadExcelSheet(book, "chinese", false, false)
	fmt.Println(zh.GetElement(0, "A"))

	show(csvxl.ExcelToCsv(book, filepath.Join(dir, "out"), []string{"", "zh"}))
	text, err := csvxl.ReadCsvToString(filepath.Join(dir, "out", "zh.csv"))
	fmt.Printf("%q %v\n", text, err)
	text, _ = csvxl.ReadCsvToString(filepath.Join(dir, "out", "sales.csv"), csvxl.UTF8)
	fmt.Print(text)

	show(csvxl.EachExcelToCsv(dir, filepath.Join(dir, "each")))
	entries, _ := os.ReadDir(filepath.Join(dir, "each"))
	for _, e := range entries {
		fmt.Println(e.Name())
	}
	show(csvxl.EachCsvToOneExcel(dir, filepath.Join(dir, "each.xlsx"), csvxl.Big5))

	show(csvxl.CsvToExcel(nil, nil, book, "a", "b"))
	show(csvxl.ExcelToCsv(filepath.Join(dir, "none.xlsx"), dir, nil))
	_, err = csvxl.ReadCsvToString(filepath.Join(dir, "none.csv"))
	show(err)
	show(csvxl.CsvToExcel([]string{filepath.Join(dir, "missing")}, nil, filepath.Join(dir, "m.xlsx")))
}
