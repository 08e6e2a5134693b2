// CSV and JSON files large enough to be read in pieces side by side give the tables of reading them row
// by row: quoted line breaks, doubled quotes, blank lines, row names, and a bad record's error text.
package main

import (
	"fmt"
	"os"
	"path/filepath"
	"strings"

	"github.com/brimvale-works/moxela"
)

func csvText(rows int) string {
	var b strings.Builder
	b.WriteString("id,qty,price,note\r\n")
	for i := 0; i < rows; i++ {
		note := "plain"
		switch i % 7 {
		case 0:
			note = "\"two\nlines, and a comma\""
		case 3:
			note = "\"say \"\"hi\"\"\""
		}
		fmt.Fprintf(&b, "r%d,%d,%d.%02d,%s\n", i%1000, i, i%500, i%100, note)
		if i%97 == 0 {
			b.WriteString("\n")
		}
	}
	return b.String()
}

// The table as written CSV text, row names and column names included.
func written(dir string, t *moxela.DataTable) string {
	path := filepath.Join(dir, "out.csv")
	if err := t.ToCSV(path, true, true, false); err != nil {
		return err.Error()
	}
	data, _ := os.ReadFile(path)
	return string(data)
}

func main() {
	dir, _ := os.MkdirTemp("", "read-large")
	defer os.RemoveAll(dir)
	text := csvText(60000)
	path := filepath.Join(dir, "large.csv")
	os.WriteFile(path, []byte(text), 0o644)

	inPieces, err := moxela.ReadCSV_File(path, true, true, "utf-8")
	fmt.Println(len(text) > 1<<20, inPieces.NumRows(), inPieces.NumCols(), err)
	name, _ := inPieces.GetRowNameByIndex(59999)
	fmt.Println(name, inPieces.GetElement(0, "C"), inPieces.GetElement(3, "C"), inPieces.GetElement(59999, "B"))
	// GB18030 decodes these bytes unchanged, through the reader that goes row by row.
	rowByRow, err := moxela.ReadCSV_File(path, true, true, "gb18030")
	fmt.Println(err, written(dir, inPieces) == written(dir, rowByRow))
	fromString, err := moxela.ReadCSV_String(text, true, true)
	fmt.Println(err, written(dir, fromString) == written(dir, rowByRow))

	// A record with a field too many near the end: the error names its line in both readers.
	os.WriteFile(path, []byte(text+"x,1,2,3,4\n"+text[19:]), 0o644)
	_, err = moxela.ReadCSV_File(path, true, true, "utf-8")
	fmt.Println(strings.Replace(err.Error(), path, "large.csv", 1))
	_, err2 := moxela.ReadCSV_File(path, true, true, "gb18030")
	fmt.Println(err.Error() == err2.Error())

	var j strings.Builder
	j.WriteString("[\n")
	for i := 0; i < 40000; i++ {
		if i > 0 {
			j.WriteString(",\n")
		}
		fmt.Fprintf(&j, `  {"id": %d, "name": "n},{%d", "tags": [{"a": 1}, {"b": %d}]`, i, i%10, i%3)
		if i >= 20000 {
			fmt.Fprintf(&j, `, "late": %t`, i%2 == 0)
		}
		j.WriteString("}")
	}
	j.WriteString("\n]\n")
	jsonPath := filepath.Join(dir, "large.json")
	os.WriteFile(jsonPath, []byte(j.String()), 0o644)
	records, err := moxela.ReadJSON_File(jsonPath)
	fmt.Println(j.Len() > 2<<20, records.NumRows(), records.NumCols(), err)
	fmt.Println(records.GetElement(0, "B"), records.GetElement(39999, "C"), records.GetElement(19999, "D"), records.GetElement(20000, "D"))
}
