// Writes the expected gonote texts of the format tests with Go's encoding/json.
// Run from gonote/tests/data: GO111MODULE=off go run golden-gen/main.go
// For every format/<name>.input.json it writes format/<name>.golden.gonote: the document read
// into the notebook records (version 0 as 1, languages normalised) and written with two-space
// indentation. format/type-errors.txt pairs one-line inputs with Go's decoding error.
package main

import (
	"encoding/json"
	"fmt"
	"os"
	"path/filepath"
	"strings"
)

type Cell struct {
	ID       string `json:"id,omitempty"`
	Language string `json:"language"`
	Source   string `json:"source"`
	Output   string `json:"output,omitempty"`
	Error    string `json:"error,omitempty"`
}

type Notebook struct {
	Version  int64          `json:"version"`
	Cells    []Cell         `json:"cells"`
	Metadata map[string]any `json:"metadata,omitempty"`
}

func normalize(lang string) string {
	l := strings.ToLower(strings.TrimSpace(lang))
	switch l {
	case "md":
		return "markdown"
	case "py":
		return "python"
	}
	return l
}

var typeErrorInputs = []string{
	`{"version":"1","cells":[{"language":"go","source":""}]}`,
	`{"version":1.5,"cells":[{"language":"go","source":""}]}`,
	`{"version":true,"cells":[{"language":"go","source":""}]}`,
	`{"version":9223372036854775808,"cells":[{"language":"go","source":""}]}`,
	`{"version":1,"cells":{"language":"go"}}`,
	`{"version":1,"cells":"go"}`,
	`{"version":1,"cells":[1]}`,
	`{"version":1,"cells":[{"language":"go","source":5}]}`,
	`{"version":1,"cells":[{"language":true,"source":""}]}`,
	`{"version":1,"cells":[{"language":"go","source":"","output":["x"]}]}`,
	`{"version":1,"cells":[{"language":"go","source":""}],"metadata":[]}`,
	`{"version":1,"cells":[{"language":"go","source":""}],"metadata":"x"}`,
	`[]`,
	`"notebook"`,
	`5`,
}

func main() {
	inputs, err := filepath.Glob("format/*.input.json")
	if err != nil {
		panic(err)
	}
	for _, in := range inputs {
		data, err := os.ReadFile(in)
		if err != nil {
			panic(err)
		}
		var nb Notebook
		if err := json.Unmarshal(data, &nb); err != nil {
			panic(in + ": " + err.Error())
		}
		if nb.Version == 0 {
			nb.Version = 1
		}
		for i := range nb.Cells {
			nb.Cells[i].Language = normalize(nb.Cells[i].Language)
		}
		out, err := json.MarshalIndent(nb, "", "  ")
		if err != nil {
			panic(err)
		}
		golden := strings.TrimSuffix(in, ".input.json") + ".golden.gonote"
		if err := os.WriteFile(golden, out, 0o644); err != nil {
			panic(err)
		}
	}
	var sb strings.Builder
	sb.WriteString("# <one-line input>\\t<Go's decoding error; the test reads main. as gonote.>\n")
	for _, in := range typeErrorInputs {
		var nb Notebook
		err := json.Unmarshal([]byte(in), &nb)
		if err == nil {
			panic("no error for " + in)
		}
		fmt.Fprintf(&sb, "%s\t%s\n", in, err.Error())
	}
	if err := os.WriteFile("format/type-errors.txt", []byte(sb.String()), 0o644); err != nil {
		panic(err)
	}
}
