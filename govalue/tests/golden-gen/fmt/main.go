// Command main writes the expected fmt output for each case of the fmt case table.
//
//	GO111MODULE=off go run main.go < ../../data/fmt/cases.txt > ../../data/fmt/cases.golden
//
// Each case line is: a Go-quoted format (or the word print / println), then
// tab-separated typed operands (see operand). Each output line is the quoted result.
package main

import (
	"bufio"
	"errors"
	"fmt"
	"os"
	"strconv"
	"strings"
)

type Point struct{ X, Y int }

type inner struct {
	a int
	B string
}

type Str string

func (s Str) String() string { return "<" + string(s) + ">" }

type Panicker int

func (Panicker) String() string { panic("bad") }

type PS struct{ s string }

func (p *PS) String() string { return p.s }

type Holder struct{ V any }

type GoStr int

func (GoStr) GoString() string { return "GoStr!" }

func floats(s string) float64 {
	f, err := strconv.ParseFloat(s, 64)
	if err != nil {
		panic(err)
	}
	return f
}

func ints(s string) int64 {
	n, err := strconv.ParseInt(s, 10, 64)
	if err != nil {
		panic(err)
	}
	return n
}

func uints(s string) uint64 {
	n, err := strconv.ParseUint(s, 10, 64)
	if err != nil {
		panic(err)
	}
	return n
}

func operand(field string) any {
	kind, text, _ := strings.Cut(field, ":")
	parts := strings.Split(text, ",")
	switch kind {
	case "nil":
		return nil
	case "b":
		return text == "true"
	case "i":
		return int(ints(text))
	case "i8":
		return int8(ints(text))
	case "i16":
		return int16(ints(text))
	case "i32":
		return int32(ints(text))
	case "i64":
		return ints(text)
	case "u":
		return uint(uints(text))
	case "u8":
		return uint8(uints(text))
	case "u16":
		return uint16(uints(text))
	case "u32":
		return uint32(uints(text))
	case "u64":
		return uints(text)
	case "uptr":
		return uintptr(uints(text))
	case "f32":
		return float32(floats(text))
	case "f64":
		return floats(text)
	case "c64":
		return complex64(complex(floats(parts[0]), floats(parts[1])))
	case "c128":
		return complex(floats(parts[0]), floats(parts[1]))
	case "s":
		return text
	case "bytes":
		return []byte(text)
	case "nilbytes":
		return []byte(nil)
	case "ints":
		var out []int
		if text != "" {
			for _, p := range parts {
				out = append(out, int(ints(p)))
			}
		} else {
			out = []int{}
		}
		return out
	case "nilints":
		return []int(nil)
	case "strs":
		return parts
	case "arr":
		return [3]int{int(ints(parts[0])), int(ints(parts[1])), int(ints(parts[2]))}
	case "mapsi":
		m := map[string]int{}
		for _, p := range parts {
			k, v, _ := strings.Cut(p, "=")
			m[k] = int(ints(v))
		}
		return m
	case "mapfi":
		m := map[float64]int{}
		for _, p := range parts {
			k, v, _ := strings.Cut(p, "=")
			m[floats(k)] = int(ints(v))
		}
		return m
	case "nilmap":
		return map[string]int(nil)
	case "pt":
		return Point{int(ints(parts[0])), int(ints(parts[1]))}
	case "ptp":
		return &Point{int(ints(parts[0])), int(ints(parts[1]))}
	case "nilptp":
		return (*Point)(nil)
	case "inner":
		return inner{int(ints(parts[0])), parts[1]}
	case "err":
		return errors.New(text)
	case "wrapped":
		return fmt.Errorf("ctx: %w", errors.New(text))
	case "stringer":
		return Str(text)
	case "strs_stringer":
		return []Str{Str(parts[0]), Str(parts[1])}
	case "panicker":
		return Panicker(0)
	case "nilps":
		return (*PS)(nil)
	case "holder":
		if text == "" {
			return Holder{}
		}
		return Holder{operand(text)}
	case "gostr":
		return GoStr(1)
	}
	panic("unknown operand kind " + kind)
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	for in.Scan() {
		line := in.Text()
		if line == "" || strings.HasPrefix(line, "#") {
			continue
		}
		fields := strings.Split(line, "\t")
		var args []any
		for _, f := range fields[1:] {
			if f == "" || strings.HasPrefix(f, "=want:") {
				continue
			}
			args = append(args, operand(f))
		}
		var out string
		switch fields[0] {
		case "print":
			out = fmt.Sprint(args...)
		case "println":
			out = fmt.Sprintln(args...)
		case "errorf":
			out = fmt.Sprint(fmt.Errorf(args[0].(string), args[1:]...))
		default:
			format, err := strconv.Unquote(fields[0])
			if err != nil {
				panic(err)
			}
			out = fmt.Sprintf(format, args...)
		}
		fmt.Println(strconv.Quote(out))
	}
}
