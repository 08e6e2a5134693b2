// LP models built in a script and read from LINGO-style text, written as LP files.
package main

import (
	"fmt"
	"os"
	"path/filepath"

	"github.com/brimvale-works/moxela/lpgen"
)

func show(name string, m *lpgen.LPModel) {
	fmt.Printf("%s: %q %q %q %q %q %q\n", name, m.ObjectiveType, m.Objective, m.Constraints, m.Bounds, m.BinaryVars, m.IntegerVars)
}

func main() {
	m := lpgen.NewLPModel()
	fmt.Printf("%T %d %d\n", m, len(m.Constraints), len(m.BinaryVars))
	same := m.SetObjective("Maximize", "3 x + 2 y").
		AddConstraint("x + y <= 4").
		AddConstraint("x + 3 y <= 6").
		AddBound("x <= 3").
		AddBinaryVar("b").
		AddBinaryVar("c").
		AddIntegerVar("b")
	fmt.Println(same == m)
	show("built", m)

	// Fields are the script's own to read and set.
	m.Bounds = append(m.Bounds, "y <= 10")
	m.ObjectiveType = "Minimize"

	dir, err := os.MkdirTemp("", "lp-script-")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(dir)
	file := filepath.Join(dir, "model.lp")
	m.GenerateLPFile(file)
	text, _ := os.ReadFile(file)
	fmt.Print(string(text))

	lingo := lpgen.ParseLingoModel_str("MODEL:\n[_1] MAX= 20 * X + 30 * Y;\n[_2] X + Y <= 50;\n[_3] X <= 40;\n@BIN(Y);\nEND\n")
	show("lingo", lingo)
	listing := filepath.Join(dir, "model.lng")
	os.WriteFile(listing, []byte("min=x+2*y;\nx+y>=1.5e+1;\n@INT(x); @INT(y);\n"), 0o644)
	show("lingo file", lpgen.ParseLingoModel_txt(listing))
	fmt.Println(lpgen.ParseLingoModel_txt(filepath.Join(dir, "absent.lng")) == nil)

	var none *lpgen.LPModel
	defer func() { fmt.Println("recovered:", recover()) }()
	none.AddBound("x <= 1")
}
