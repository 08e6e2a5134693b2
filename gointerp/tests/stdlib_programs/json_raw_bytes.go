// Raw JSON handed to RawMessage fields and UnmarshalJSON methods: the value's own bytes,
// with spaces, key order, escapes and numbers exactly as the input wrote them.
package main

import (
	"encoding/json"
	"fmt"
	"strings"
)

type seen struct{ text string }

func (s *seen) UnmarshalJSON(b []byte) error {
	s.text = string(b)
	return nil
}

type envelope struct {
	Kind    string          `json:"kind"`
	Payload json.RawMessage `json:"payload"`
	Extra   *json.RawMessage
	Seen    seen
	List    []json.RawMessage
	ByName  map[string]json.RawMessage
	Arr     [2]seen
	Ptr     *seen
}

func show(label string, e envelope) {
	fmt.Printf("%s kind=%q payload=%q\n", label, e.Kind, string(e.Payload))
	if e.Extra != nil {
		fmt.Printf("  extra=%q\n", string(*e.Extra))
	}
	fmt.Printf("  seen=%q arr=%q,%q\n", e.Seen.text, e.Arr[0].text, e.Arr[1].text)
	if e.Ptr != nil {
		fmt.Printf("  ptr=%q\n", e.Ptr.text)
	}
	for i, r := range e.List {
		fmt.Printf("  list[%d]=%q\n", i, string(r))
	}
	for _, k := range []string{"a", "b", "z"} {
		if r, ok := e.ByName[k]; ok {
			fmt.Printf("  byName[%s]=%q\n", k, string(r))
		}
	}
}

func main() {
	input := `{
  "kind": "order",
  "payload": { "z": 1.50, "a" : [1e3, -0, 12345678901234567890],
               "s": "caf\u00e9 \"q\"" },
  "Extra":   true ,
  "Seen": {"b":2,  "a":1},
  "List": [ 1.0 , "x\ty" , null, {"k" : [ ]} ],
  "ByName": {"z": 0.10, "a": {"n":  1}, "b": "\u0041"},
  "Arr": [ 7.000, "s" ],
  "Ptr": [3, 2,1]
}`
	var e envelope
	if err := json.Unmarshal([]byte(input), &e); err != nil {
		fmt.Println("error:", err)
	}
	show("object", e)

	// A duplicate key: the later value is the one kept.
	var d envelope
	if err := json.Unmarshal([]byte(`{"payload": 1, "payload" : [ 2 ]}`), &d); err != nil {
		fmt.Println("error:", err)
	}
	show("duplicate", d)

	// null reaches a method of a value field as its text; a pointer field just becomes nil.
	n := envelope{Ptr: &seen{"old"}}
	if err := json.Unmarshal([]byte(`{"Seen": null, "payload": null, "Ptr": null, "Arr": [null]}`), &n); err != nil {
		fmt.Println("error:", err)
	}
	show("null", n)
	fmt.Println("  ptr is nil:", n.Ptr == nil, "payload is nil:", n.Payload == nil)

	// A top-level RawMessage and method receiver: the whole text without outer space.
	var raw json.RawMessage
	if err := json.Unmarshal([]byte("  { \"x\" :  1e2 }\n"), &raw); err != nil {
		fmt.Println("error:", err)
	}
	fmt.Printf("top raw=%q\n", string(raw))
	var s seen
	if err := json.Unmarshal([]byte(" 3.14159265358979323846 "), &s); err != nil {
		fmt.Println("error:", err)
	}
	fmt.Printf("top seen=%q\n", s.text)

	// The stream decoder hands over each value's bytes too.
	dec := json.NewDecoder(strings.NewReader(`{"kind":"a","payload": [1,  2]} {"kind":"b","payload":"\u00e9"}`))
	for {
		var m envelope
		if err := dec.Decode(&m); err != nil {
			fmt.Println("end:", err)
			break
		}
		show("stream", m)
	}

	// Numbers decoded with UseNumber keep their text.
	dec = json.NewDecoder(strings.NewReader(`{"big": 12345678901234567890, "f": 1.50, "e": 1E+2, "l": [0.0, -0]}`))
	dec.UseNumber()
	var generic map[string]any
	if err := dec.Decode(&generic); err != nil {
		fmt.Println("error:", err)
	}
	fmt.Println(generic["big"], generic["f"], generic["e"], generic["l"])
	var num struct{ N json.Number }
	if err := json.Unmarshal([]byte(`{"N": 1.250e-3}`), &num); err != nil {
		fmt.Println("error:", err)
	}
	fmt.Println(num.N)
}
