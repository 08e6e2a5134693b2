// Integers decode from the number as written: every int64 and uint64 exactly, and a
// number with a fraction or an exponent is refused with its own text, as Go does.
package main

import (
	"encoding/json"
	"fmt"
	"strings"
)

type ids struct {
	A int64
	B uint64
	C int
	D int8
	E []int64
	F map[string]uint32
	G *int
}

func main() {
	inputs := []string{
		`{"A": 9007199254740993, "B": 18446744073709551615, "C": -0, "D": -128}`,
		`{"A": -9223372036854775808, "E": [9007199254740993, -9007199254740993], "F": {"x": 4294967295}}`,
		`{"C": 1.0}`,
		`{"C": 1e2}`,
		`{"D": 128}`,
		`{"B": -1}`,
		`{"F": {"y": 4294967296}}`,
		`{"A": 9223372036854775808}`,
		`{"G": 12345678901234567}`,
		`{"E": [1, 2.5, 3]}`,
	}
	for _, in := range inputs {
		var v ids
		err := json.Unmarshal([]byte(in), &v)
		g := "nil"
		if v.G != nil {
			g = fmt.Sprint(*v.G)
		}
		fmt.Printf("%v %v %v %v %v %v %v | %v\n", v.A, v.B, v.C, v.D, v.E, v.F, g, err)
	}
	// The stream decoder reads each value's literals too.
	dec := json.NewDecoder(strings.NewReader(`{"A": 9007199254740995} {"C": 2.0}`))
	for {
		var v ids
		if err := dec.Decode(&v); err != nil {
			fmt.Println("end:", err)
			break
		}
		fmt.Println(v.A)
	}
}
