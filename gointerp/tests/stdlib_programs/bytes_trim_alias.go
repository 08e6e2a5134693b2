// The bytes trims return parts of their input, as Go's do: writing through a result changes
// the input. Empty results are nil where Go's are.
package main

import (
	"bytes"
	"fmt"
)

func show(name string, in, out []byte) {
	fmt.Printf("%-10s %q nil=%v len=%d\n", name, out, out == nil, len(out))
	if len(out) > 0 {
		out[0] = '#'
		fmt.Printf("%-10s input now %q\n", "", in)
	}
}

func main() {
	type trim struct {
		name string
		f    func([]byte) []byte
	}
	trims := []trim{
		{"Trim", func(b []byte) []byte { return bytes.Trim(b, " xé") }},
		{"TrimLeft", func(b []byte) []byte { return bytes.TrimLeft(b, " x") }},
		{"TrimRight", func(b []byte) []byte { return bytes.TrimRight(b, " x") }},
		{"TrimSpace", bytes.TrimSpace},
		{"Trim1", func(b []byte) []byte { return bytes.Trim(b, "x") }},
		{"TrimNone", func(b []byte) []byte { return bytes.Trim(b, "") }},
	}
	inputs := []string{"  xhello worldx  ", "xxxx", "    ", "", "é\u00a0 mid \t\n"}
	for _, t := range trims {
		for _, s := range inputs {
			in := []byte(s)
			show(t.name, in, t.f(in))
		}
	}
	var nilIn []byte
	fmt.Println(bytes.TrimRight(nilIn, "x") == nil, bytes.TrimSpace(nilIn) == nil, bytes.Trim([]byte{}, "") == nil)
}
