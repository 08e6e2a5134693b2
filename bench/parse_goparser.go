// Command parse_goparser parses every Go file named on standard input with go/parser,
// the reference the gointerp parser is timed against (see parse_compare.sh).
package main

import (
	"bufio"
	"fmt"
	"go/parser"
	"go/token"
	"os"
	"time"
)

func main() {
	mode := parser.ParseComments | parser.AllErrors
	if len(os.Args) > 1 && os.Args[1] == "-skip-resolution" {
		mode |= parser.SkipObjectResolution
	}
	var files []string
	sc := bufio.NewScanner(os.Stdin)
	for sc.Scan() {
		files = append(files, sc.Text())
	}
	start := time.Now()
	bad := 0
	for _, name := range files {
		src, err := os.ReadFile(name)
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			bad++
			continue
		}
		fset := token.NewFileSet()
		if _, err := parser.ParseFile(fset, name, src, mode); err != nil {
			fmt.Fprintln(os.Stderr, err)
			bad++
		}
	}
	fmt.Fprintf(os.Stderr, "go/parser: %d files in %v, %d with errors\n", len(files), time.Since(start), bad)
	if bad > 0 {
		os.Exit(2)
	}
}
