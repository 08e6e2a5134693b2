package main

import (
	"encoding/csv"
	"fmt"
	"strings"
)

func main() {
	in := "name,age,city\n\"Smith, J\",42,\"New\nYork\"\nann,7,\"say \"\"hi\"\"\"\r\n\n# comment\nbob,,x\n"
	r := csv.NewReader(strings.NewReader(in))
	r.Comment = '#'
	recs, err := r.ReadAll()
	fmt.Println(len(recs), err)
	for _, rec := range recs {
		fmt.Printf("%q\n", rec)
	}
	r = csv.NewReader(strings.NewReader("a,b\nc\n"))
	_, err = r.ReadAll()
	fmt.Println(err)
	r = csv.NewReader(strings.NewReader("a,b\"c\n"))
	_, err = r.Read()
	fmt.Println(err)
	r = csv.NewReader(strings.NewReader("x;y\n1;2\n"))
	r.Comma = ';'
	for {
		rec, err := r.Read()
		if err != nil {
			fmt.Println("end:", err)
			break
		}
		fmt.Println(rec, len(rec))
	}
	var out strings.Builder
	w := csv.NewWriter(&out)
	w.Write([]string{"plain", "with,comma", "with \"quote\"", " lead", "multi\nline", ""})
	w.WriteAll([][]string{{"1", "2"}, {"3", "4"}})
	fmt.Print(out.String())
	fmt.Println(w.Error())
	var sb strings.Builder
	w = csv.NewWriter(&sb)
	w.UseCRLF = true
	w.Write([]string{"a", "b\nc"})
	w.Flush()
	fmt.Printf("%q\n", sb.String())
}
