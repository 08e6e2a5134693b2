// Command main decodes each JSON case into an empty interface with encoding/json and prints, per case,
// the quoted results of Marshal, MarshalIndent("", "  ") and the decode error, tab-separated.
//
//	GO111MODULE=off go run main.go < ../../data/json_value/cases.txt > ../../data/json_value/cases.golden
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	for in.Scan() {
		src, err := strconv.Unquote(in.Text())
		if err != nil {
			panic(err)
		}
		var v any
		uerr := json.Unmarshal([]byte(src), &v)
		errText := ""
		if uerr != nil {
			errText = uerr.Error()
		}
		compact, _ := json.Marshal(v)
		indented, _ := json.MarshalIndent(v, "", "  ")
		fmt.Printf("%s\t%s\t%s\n", strconv.Quote(string(compact)), strconv.Quote(string(indented)), strconv.Quote(errText))
	}
}
