// Writes the expected outputs of the CSV reader and writer tests from Go's own encoding/csv.
// Run from this folder: GO111MODULE=off go run main.go
// Files (one JSON object per line): reader.jsonl (input in hex, settings, records with field
// positions, the error and the record returned with it), writer.jsonl (record in hex fields,
// settings, written bytes in hex).
package main

import (
	"bufio"
	"encoding/csv"
	"encoding/hex"
	"encoding/json"
	"io"
	"math/rand"
	"os"
	"strings"
)

type readCase struct {
	In      string
	Comma   rune
	Comment rune
	FPR     int
	Lazy    bool
	Trim    bool
}

type readOut struct {
	In        string     `json:"in"`
	Comma     string     `json:"comma"`
	Comment   string     `json:"comment"`
	FPR       int        `json:"fpr"`
	Lazy      bool       `json:"lazy"`
	Trim      bool       `json:"trim"`
	Records   [][]string `json:"records"`
	Positions [][][2]int `json:"positions"`
	Err       string     `json:"err"`
	ErrRecord []string   `json:"errRecord"`
	Offset    int64      `json:"offset"`
}

func runeText(r rune) string {
	if r == 0 {
		return ""
	}
	return string(r)
}

func hexFields(fs []string) []string {
	out := make([]string, len(fs))
	for i, f := range fs {
		out[i] = hex.EncodeToString([]byte(f))
	}
	return out
}

func main() {
	plain := []string{
		"a,b,c\n", "a,b\nc,d", "a,b\r\nc,d\r\n", "\"a\r\nb\",c\r\n", "a,\"b\nc\"\n", "a\n\n\nb\n",
		"a\n   \nb\n", "a,b\n   \nc,d\n", "\n\n", "", "\r\n\r\n", "a,b\"c,d\n", "abcd,e\"f\n",
		"\"a\"b,c\n", "\"abc", "\"abc\ndef", "a,b\n\"c\nd\"e,f\n", "a,b\nc\n", "a,b\nc,d,e\n",
		"\xEF\xBB\xBF\"a\",b\n", "\xEF\xBB\xBFa,b\n", "a\rb,c\n", "a,b\r", "a,b\r\r\n", "\"a\"\"b\",c\n", "\"\"\n",
		",\n", "a,b,\n", " a, b\n", "\"a\",\"b\"\n\"c\",\"d\"", "\"a\nb\"\n\"c\n\nd\"\n", "a,\"\"\n",
		"\"x\" ,y\n", "x,\"y\" \n", "\"a,b\",\"c\"\"d\"\n", "1_000,0x1p-2,1e400\n", "日本,語\n",
		"a,\"b\r\nc\r\n\",d\r\n", "\"\r\"\n", "a,b\n\n\"c,d\"\"\n", "\"a\nb\nc", "x\n\"a\"\"\n",
	}
	var cases []readCase
	for _, in := range plain {
		cases = append(cases, readCase{In: in, Comma: ','})
	}
	cases = append(cases,
		readCase{In: "a\"b,c\n", Comma: ',', Lazy: true},
		readCase{In: "\"a\"b\",c\n", Comma: ',', Lazy: true},
		readCase{In: "\"abc", Comma: ',', Lazy: true},
		readCase{In: "\"a\"\n\"b\" \"\n", Comma: ',', Lazy: true},
		readCase{In: "a,\"b\"c\"d\",e\n", Comma: ',', Lazy: true},
		readCase{In: "  a,  b\n", Comma: ',', Trim: true},
		readCase{In: "   \nx\n", Comma: ',', Trim: true},
		readCase{In: "  \"a\",b\n", Comma: ',', Trim: true},
		readCase{In: "a, \"b\n", Comma: ',', Trim: true},
		readCase{In: "a,\t\n", Comma: ',', Trim: true},
		readCase{In: "#x\na,b\n#y\nc,d\n", Comma: ',', Comment: '#'},
		readCase{In: "a#b,c\n#\n", Comma: ',', Comment: '#'},
		readCase{In: "a;b;\"c;d\"\n", Comma: ';'},
		readCase{In: "a\tb\t c\n", Comma: '\t'},
		readCase{In: "a§b§\"c§\"\n", Comma: '§'},
		readCase{In: "a,b\n", Comma: '"'},
		readCase{In: "a,b\n", Comma: ',', Comment: ','},
		readCase{In: "a,b\nc\nd,e,f\n", Comma: ',', FPR: -1},
		readCase{In: "a,b,c\n", Comma: ',', FPR: 2},
		readCase{In: "a,b\nc,d\n", Comma: ',', FPR: 2},
	)
	// Random short texts over the characters that matter, with random settings.
	rng := rand.New(rand.NewSource(7))
	alphabet := []string{"a", "b", ",", ";", "\"", "\"", "\n", "\r", "\r\n", " ", "\t", "#", "é", "\xff"}
	for i := 0; i < 400; i++ {
		var sb strings.Builder
		for n := rng.Intn(14); n > 0; n-- {
			sb.WriteString(alphabet[rng.Intn(len(alphabet))])
		}
		c := readCase{In: sb.String(), Comma: ',', Lazy: rng.Intn(3) == 0, Trim: rng.Intn(3) == 0, FPR: rng.Intn(3) - 1}
		if rng.Intn(4) == 0 {
			c.Comma = ';'
		}
		if rng.Intn(4) == 0 {
			c.Comment = '#'
		}
		cases = append(cases, c)
	}
	rf, _ := os.Create("../../data/csv/reader.jsonl")
	rw := bufio.NewWriter(rf)
	enc := json.NewEncoder(rw)
	enc.SetEscapeHTML(false)
	for _, c := range cases {
		r := csv.NewReader(strings.NewReader(c.In))
		r.Comma = c.Comma
		r.Comment = c.Comment
		r.FieldsPerRecord = c.FPR
		r.LazyQuotes = c.Lazy
		r.TrimLeadingSpace = c.Trim
		out := readOut{In: hex.EncodeToString([]byte(c.In)), Comma: runeText(c.Comma), Comment: runeText(c.Comment),
			FPR: c.FPR, Lazy: c.Lazy, Trim: c.Trim, Records: [][]string{}, Positions: [][][2]int{}}
		for {
			rec, err := r.Read()
			if err == io.EOF {
				break
			}
			if err != nil {
				out.Err = err.Error()
				out.ErrRecord = hexFields(rec)
				break
			}
			out.Records = append(out.Records, hexFields(rec))
			var ps [][2]int
			for i := range rec {
				l, col := r.FieldPos(i)
				ps = append(ps, [2]int{l, col})
			}
			out.Positions = append(out.Positions, ps)
		}
		out.Offset = r.InputOffset()
		enc.Encode(out)
	}
	rw.Flush()
	rf.Close()

	records := [][]string{
		{"", "a", "a,b", "a\"b", " lead", "\tlead", "\u00a0x", "\u3000x", "\\.", "\\.x", "a\rb", "a\nb", "a\r\nb", "x "},
		{""}, {"", ""}, {"日本", "語;x", "\"\""},
	}
	type writeOut struct {
		Record []string `json:"record"`
		Comma  string   `json:"comma"`
		CRLF   bool     `json:"crlf"`
		Out    string   `json:"out"`
	}
	wf, _ := os.Create("../../data/csv/writer.jsonl")
	ww := bufio.NewWriter(wf)
	wenc := json.NewEncoder(ww)
	for _, rec := range records {
		for _, comma := range []rune{',', ';', '\t', '§'} {
			for _, crlf := range []bool{false, true} {
				var sb strings.Builder
				w := csv.NewWriter(&sb)
				w.Comma = comma
				w.UseCRLF = crlf
				w.Write(rec)
				w.Flush()
				wenc.Encode(writeOut{Record: hexFields(rec), Comma: string(comma), CRLF: crlf,
					Out: hex.EncodeToString([]byte(sb.String()))})
			}
		}
	}
	ww.Flush()
	wf.Close()
}
