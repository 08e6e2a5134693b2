// Command strconv_go runs Go's own strconv on the same inputs as bench/peer/strconv.cpp, a million
// calls per task (bench/strconv_compare.sh builds it with bench/peer/peer_task.go).
package main

import (
	"encoding/binary"
	"hash/fnv"
	"math"
	"os"
	"path/filepath"
	"strconv"
)

const calls = 1000000

func readFloats(data, name string) []float64 {
	raw, err := os.ReadFile(filepath.Join(data, name))
	if err != nil {
		panic(err)
	}
	values := make([]float64, len(raw)/8)
	for i := range values {
		values[i] = math.Float64frombits(binary.LittleEndian.Uint64(raw[i*8:]))
	}
	return values
}

func format(input string, fmt byte, prec int) task {
	return func(data string) (func(), func() string) {
		values := readFloats(data, input)
		run := func() {
			buf := make([]byte, 0, 64)
			for i := 0; i < calls; i++ {
				buf = strconv.AppendFloat(buf[:0], values[i%len(values)], fmt, prec, 64)
			}
		}
		result := func() string {
			h := fnv.New64a()
			for _, v := range values {
				h.Write([]byte(strconv.FormatFloat(v, fmt, prec, 64) + "\n"))
			}
			return strconv.FormatUint(h.Sum64(), 10)
		}
		return run, result
	}
}

var sink float64

func parse(input string, bitSize int) task {
	return func(data string) (func(), func() string) {
		var texts []string
		for _, v := range readFloats(data, input) {
			texts = append(texts, strconv.FormatFloat(v, 'g', -1, 64))
		}
		run := func() {
			for i := 0; i < calls; i++ {
				v, _ := strconv.ParseFloat(texts[i%len(texts)], bitSize)
				sink += v
			}
		}
		result := func() string {
			h := fnv.New64a()
			for _, t := range texts {
				v, _ := strconv.ParseFloat(t, bitSize)
				h.Write([]byte(strconv.FormatUint(math.Float64bits(v), 10) + "\n"))
			}
			return strconv.FormatUint(h.Sum64(), 10)
		}
		return run, result
	}
}

func main() {
	runTasks(map[string]task{
		"format_shortest_any_bits":  format("any_bits.f64", 'g', -1),
		"format_shortest_data_like": format("data_like.f64", 'g', -1),
		"format_fixed2_data_like":   format("data_like.f64", 'f', 2),
		"format_exp6_any_bits":      format("any_bits.f64", 'e', 6),
		"parse_shortest_any_bits":   parse("any_bits.f64", 64),
		"parse_data_like":           parse("data_like.f64", 64),
		"parse32_data_like":         parse("data_like.f64", 32),
	})
}
