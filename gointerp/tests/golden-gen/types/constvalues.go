// Command constvalues evaluates each constant expression of a file with go/types and prints
// its type, its value as go/constant prints it (String) and exactly (ExactString).
package main

import (
	"bufio"
	"fmt"
	"go/token"
	"go/types"
	"os"
)

func main() {
	f, err := os.Open(os.Args[1])
	if err != nil {
		panic(err)
	}
	sc := bufio.NewScanner(f)
	fset := token.NewFileSet()
	for sc.Scan() {
		expr := sc.Text()
		if expr == "" {
			continue
		}
		tv, err := types.Eval(fset, nil, token.NoPos, expr)
		if err != nil {
			fmt.Printf("%s\tERROR\t%v\n", expr, err)
			continue
		}
		if tv.Value == nil {
			fmt.Printf("%s\t%s\tnot constant\n", expr, tv.Type)
			continue
		}
		fmt.Printf("%s\t%s\t%s\t%s\n", expr, tv.Type, tv.Value.String(), tv.Value.ExactString())
	}
}
