// UseDT is the package's internal step: scripts cannot name it.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

func main() {
	fmt.Println(moxs.UseDT(moxela.NewDataTable()))
}
