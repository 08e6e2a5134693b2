package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"math"
	"regexp"
	"strings"
	"time"
	"unicode"
)

type Reading struct {
	ID    json.Number `json:"id"`
	Value json.Number `json:"value"`
	Code  json.Number `json:"code,string"`
}

func main() {
	// bytes.FieldsFunc: fields share the input's bytes.
	src := []byte("  alpha, beta;;gamma  ")
	fields := bytes.FieldsFunc(src, func(r rune) bool { return r == ',' || r == ';' || unicode.IsSpace(r) })
	for _, f := range fields {
		fmt.Printf("%q cap=%d\n", f, cap(f))
	}
	fmt.Println(len(bytes.FieldsFunc([]byte("   "), unicode.IsSpace)), bytes.FieldsFunc(nil, unicode.IsSpace) == nil)

	// math.Nextafter32.
	fmt.Println(math.Nextafter32(1, 2), math.Nextafter32(1, 0), math.Nextafter32(0, 1), math.Nextafter32(0, -1))
	fmt.Println(math.Nextafter32(2, 2), math.IsNaN(float64(math.Nextafter32(float32(math.NaN()), 1))))
	fmt.Println(math.Float32bits(math.Nextafter32(math.MaxFloat32, float32(math.Inf(1)))))

	// (*regexp.Regexp).LiteralPrefix.
	for _, p := range []string{"abc", "a+b", "ab*c", "(?i)abc", "^abc", `a\.b`, "a.b", "", "x?y", "ab{2}c", "(ab)c",
		"日本語", "abc$", `\Aabc`, "a(b|c)", "[a]bc", `\d`, "ab+", "(?:ab)c", `a\*`} {
		pre, complete := regexp.MustCompile(p).LiteralPrefix()
		fmt.Printf("%q %q %v\n", p, pre, complete)
	}

	// time.Time as text and JSON.
	t := time.Date(2024, 3, 9, 14, 5, 6, 700000000, time.UTC)
	b, err := t.MarshalText()
	fmt.Println(string(b), err)
	var u time.Time
	fmt.Println(u.UnmarshalText([]byte("2021-12-31T23:59:59+02:00")), u.Format(time.RFC1123Z))
	fmt.Println(u.UnmarshalText([]byte("yesterday")))
	_, err = time.Date(10000, 1, 1, 0, 0, 0, 0, time.UTC).MarshalText()
	fmt.Println(err)
	var holder struct{ At time.Time }
	fmt.Println(json.Unmarshal([]byte(`{"At":"2020-02-29T12:00:00Z"}`), &holder), holder.At)
	fmt.Println(json.Unmarshal([]byte(`{"At":"soon"}`), &holder))
	j, _ := json.Marshal(holder)
	fmt.Println(string(j))

	// json.Number.
	var r Reading
	err = json.Unmarshal([]byte(`{"id": 12345678, "value": 2.5, "code": "77"}`), &r)
	fmt.Println(err, r.ID, r.Value, r.Code)
	id, err := r.ID.Int64()
	fmt.Println(id, err)
	f, err := r.Value.Float64()
	fmt.Println(f, err)
	_, err = r.Value.Int64()
	fmt.Println(err)
	out, err := json.Marshal(Reading{ID: "7", Value: "", Code: "1.5"})
	fmt.Println(string(out), err)
	_, err = json.Marshal(Reading{ID: "seven"})
	fmt.Println(err)
	var n json.Number
	fmt.Println(json.Unmarshal([]byte(`"12"`), &n), n)
	fmt.Println(json.Unmarshal([]byte(`"twelve"`), &n), n)
	fmt.Println(json.Unmarshal([]byte(`true`), &n))

	dec := json.NewDecoder(strings.NewReader(`{"a": 1, "b": [2, 3.5, {"c": 4}]} 5`))
	dec.UseNumber()
	var v any
	fmt.Println(dec.Decode(&v))
	m := v.(map[string]any)
	fmt.Printf("%T %v\n", m["a"], m["a"])
	list := m["b"].([]any)
	fmt.Printf("%T %v %T\n", list[1], list[1], list[2].(map[string]any)["c"])
	fmt.Println(dec.Decode(&v))
	fmt.Printf("%T %v\n", v, v)
}
