// The default script's library lines: a list shorthand shown under a label.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

func main() {
	dl := moxs.DL.Of(1, 2, 3)
	moxela.Show("My_Data", dl)
	fmt.Printf("%T %v %T\n", dl, dl.Data(), dl.DataList)
}
