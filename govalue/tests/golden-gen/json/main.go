// Writes the expected outputs of the JSON writer tests from Go's own encoding/json.
// Run from this folder: GO111MODULE=off go run main.go
// Files: floats.txt (bits, Marshal text or error), strings.txt (hex input, HTML-escaped text,
// unescaped text), layout.txt (named values in compact and indented layouts).
package main

import (
	"bytes"
	"encoding/hex"
	"encoding/json"
	"fmt"
	"math"
	"math/rand"
	"os"
	"strings"
)

func marshal(v any) string {
	b, err := json.Marshal(v)
	if err != nil {
		return "ERROR " + err.Error()
	}
	return string(b)
}

func noHTML(v any) string {
	var buf bytes.Buffer
	enc := json.NewEncoder(&buf)
	enc.SetEscapeHTML(false)
	if err := enc.Encode(v); err != nil {
		return "ERROR " + err.Error()
	}
	return strings.TrimSuffix(buf.String(), "\n")
}

func floats(rng *rand.Rand) string {
	var sb strings.Builder
	sb.WriteString("# f64|f32 <IEEE bits in hex> <Marshal text, or ERROR and the error text>\n")
	f64 := []float64{0, math.Copysign(0, -1), 1, -1, 0.1, 0.2, 0.3, 1.0 / 3, 2.5, 100, 123456,
		1e-6, 9.99e-7, 1e-7, -1e-7, 1.5e-7, 1e-10, 1.234e-100, 1e20, 1e21, -1e21, 9.999999999999999e20,
		999999999999999999999.0, 123456789012345678901.0, 1.2345e20, 5e-324, math.MaxFloat64,
		math.SmallestNonzeroFloat64, 1 << 53, 1<<53 + 2, 12345.678, 0.000001234, 100000000000000000000,
		math.Pi, math.E, 1e300, 2.2250738585072014e-308, math.NaN(), math.Inf(1), math.Inf(-1)}
	for i := 0; i < 1500; i++ {
		f64 = append(f64, math.Float64frombits(rng.Uint64()))
	}
	for i := 0; i < 500; i++ {
		// Decimal-looking values around the layout thresholds.
		f64 = append(f64, float64(rng.Int63n(2000000)-1000000)*math.Pow(10, float64(rng.Intn(40)-20)))
	}
	for _, f := range f64 {
		fmt.Fprintf(&sb, "f64 %016x %s\n", math.Float64bits(f), marshal(f))
	}
	f32 := []float32{0, float32(math.Copysign(0, -1)), 1, 0.1, 1.0 / 3, 16777216, 1e-6, 9.99e-7, 1e-7,
		1e20, 1e21, 3.4028235e38, 1.4e-45, float32(math.NaN()), float32(math.Inf(1))}
	for i := 0; i < 500; i++ {
		f32 = append(f32, math.Float32frombits(rng.Uint32()))
	}
	for _, f := range f32 {
		fmt.Fprintf(&sb, "f32 %08x %s\n", math.Float32bits(f), marshal(f))
	}
	return sb.String()
}

func strs(rng *rand.Rand) string {
	var sb strings.Builder
	sb.WriteString("# <input bytes in hex, - when empty> <Marshal text> <text with HTML escaping off>\n")
	sb.WriteString("# Go 1.19 wrote \\b and \\f as \\u0008 and \\u000c; Go 1.22 and later use the short forms,\n")
	sb.WriteString("# which the writer follows: the test maps these two escapes.\n")
	var all strings.Builder
	for b := 0; b < 128; b++ {
		all.WriteByte(byte(b))
	}
	list := []string{"", "plain text", "<a href=\"x\">&amp;</a>", "\u2028\u2029", all.String(),
		"\xff", "a\xc3\x28b", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "\xe2\x82", "\xe2\x80",
		"é中😀", "\ufffd", "\x7f", "\"\\", "\b\f", "tab\there\r\n", "\x1b[31mred\x1b[0m",
		"\xf0\x9f\x98", "\xe2\x80\xa8x\xe2\x80\xa9", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf"}
	alphabet := []byte("ab<>&\"\\\n\t\x00\x1f\x7f\xc3\xa9\xe2\x80\xa8\xff\xf0\x9f\x98\x80\xed")
	for i := 0; i < 300; i++ {
		n := rng.Intn(12)
		b := make([]byte, n)
		for k := range b {
			b[k] = alphabet[rng.Intn(len(alphabet))]
		}
		list = append(list, string(b))
	}
	for _, s := range list {
		h := hex.EncodeToString([]byte(s))
		if h == "" {
			h = "-"
		}
		fmt.Fprintf(&sb, "%s %s %s\n", h, marshal(s), noHTML(s))
	}
	return sb.String()
}

type layoutCase struct {
	name   string
	value  any
	prefix string
	indent string
}

func layout() string {
	nested := map[string]any{
		"a": []any{1, 2.5, map[string]any{}},
		"b": map[string]any{"c": []any{}, "d": nil, "e": true},
		"f": "x<y",
		"g": []any{[]any{}, []any{[]any{}}, []any{int64(-9223372036854775808)}},
		"h": uint64(18446744073709551615),
	}
	cases := []layoutCase{
		{"empty-object", map[string]any{}, "", "  "},
		{"empty-array", []any{}, "", "  "},
		{"scalar", "s", "", "  "},
		{"null", nil, "", "  "},
		{"nested-two", nested, "", "  "},
		{"nested-one", nested, "", " "},
		{"nested-prefix-tab", nested, ">", "\t"},
		{"array-of-objects", []any{map[string]any{"k": false}, map[string]any{}, 0}, "", "  "},
	}
	var sb strings.Builder
	sb.WriteString("# == <name> then the Marshal text, then the MarshalIndent text, each as a Go quoted string\n")
	for _, c := range cases {
		b, err := json.MarshalIndent(c.value, c.prefix, c.indent)
		if err != nil {
			panic(err)
		}
		fmt.Fprintf(&sb, "== %s\n%q\n%q\n", c.name, marshal(c.value), string(b))
	}
	return sb.String()
}

func main() {
	rng := rand.New(rand.NewSource(20261217))
	for name, text := range map[string]string{"floats.txt": floats(rng), "strings.txt": strs(rng), "layout.txt": layout()} {
		if err := os.WriteFile(name, []byte(text), 0o644); err != nil {
			panic(err)
		}
	}
}
