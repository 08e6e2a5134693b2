package main

import (
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"math"
	"strings"
)

type Inner struct {
	N int `json:"n"`
}

type Outer struct {
	Name  string `json:"name"`
	Inner Inner  `json:"inner"`
	List  []int
}

type Bad struct{}

func (Bad) MarshalJSON() ([]byte, error) { return nil, errors.New("cannot do it") }

type Broken struct{}

func (Broken) MarshalJSON() ([]byte, error) { return []byte("{oops"), nil }

type Texty struct{}

func (Texty) MarshalText() ([]byte, error) { return nil, errors.New("no text") }

type Picky struct{ v int }

var errPicky = errors.New("picky says no")

func (p *Picky) UnmarshalJSON(b []byte) error { return errPicky }

type node struct {
	Next *node
}

func main() {
	var o Outer
	err := json.Unmarshal([]byte(`{"name": 5, "inner": {"n": "x"}}`), &o)
	var ute *json.UnmarshalTypeError
	fmt.Println(errors.As(err, &ute), err)
	fmt.Println(ute.Value, ute.Type, ute.Struct, ute.Field)
	err = json.Unmarshal([]byte(`{"inner": {"n": true}}`), &o)
	errors.As(err, &ute)
	fmt.Println(ute.Value, ute.Type.Kind(), ute.Struct, ute.Field, err)
	var n int
	err = json.Unmarshal([]byte(`-5.5`), &n)
	errors.As(err, &ute)
	fmt.Printf("%q %v %q %q %v\n", ute.Value, ute.Type, ute.Struct, ute.Field, err)
	err = json.Unmarshal([]byte(`[1, "a"]`), &o.List)
	fmt.Println(err)

	var ie *json.InvalidUnmarshalError
	for _, v := range []any{nil, o, (*Outer)(nil)} {
		err = json.Unmarshal([]byte(`{}`), v)
		fmt.Println(errors.As(err, &ie), err)
	}
	err = json.Unmarshal([]byte(`{`), nil)
	var se *json.SyntaxError
	fmt.Println(errors.As(err, &se), err, se.Offset)

	var p Picky
	err = json.Unmarshal([]byte(`1`), &p)
	fmt.Println(err == errPicky, err)

	_, err = json.Marshal(make(chan int))
	var ust *json.UnsupportedTypeError
	fmt.Println(errors.As(err, &ust), ust.Type, err)
	_, err = json.Marshal(map[string]any{"f": func() {}})
	fmt.Println(err)
	_, err = json.Marshal(math.NaN())
	var usv *json.UnsupportedValueError
	fmt.Println(errors.As(err, &usv), usv.Str, usv.Value.Float(), err)
	_, err = json.Marshal([]float32{float32(math.Inf(-1))})
	fmt.Println(err)
	_, err = json.Marshal(Bad{})
	var me *json.MarshalerError
	fmt.Println(errors.As(err, &me), me.Type, me.Err, errors.Unwrap(err), err)
	_, err = json.Marshal(map[string]Broken{"a": {}})
	errors.As(err, &me)
	fmt.Println(me.Type, err)
	fmt.Println(errors.As(me.Err, &se))
	_, err = json.Marshal(Texty{})
	fmt.Println(err)
	fmt.Println((&json.InvalidUTF8Error{S: "\xff"}).Error())
	var buf strings.Builder
	err = json.NewEncoder(&buf).Encode(Bad{})
	fmt.Println(err)

	// Tokens of a stream, values decoded in the middle of an array, and input offsets.
	dec := json.NewDecoder(strings.NewReader(`{"rows": [{"n": 1}, {"n": 2}], "ok": true, "x": null, "f": 1.5}  [3]`))
	for {
		t, err := dec.Token()
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Println("error:", err)
			break
		}
		fmt.Printf("%T %v %d\n", t, t, dec.InputOffset())
		if t == "rows" {
			t, _ = dec.Token()
			fmt.Println("open", t)
			for dec.More() {
				var in Inner
				fmt.Println(dec.Decode(&in), in, dec.InputOffset())
			}
		}
	}
	dec = json.NewDecoder(strings.NewReader(`[1 2]`))
	dec.Token()
	dec.Token()
	_, err = dec.Token()
	fmt.Println(err)
	dec = json.NewDecoder(strings.NewReader(`{"a" 1}`))
	dec.Token()
	dec.Token()
	var x any
	fmt.Println(dec.Decode(&x))
	dec = json.NewDecoder(strings.NewReader(`}`))
	_, err = dec.Token()
	fmt.Println(err)
	dec = json.NewDecoder(strings.NewReader(`{"a":1}`))
	dec.UseNumber()
	for {
		t, err := dec.Token()
		if err != nil {
			fmt.Println(err)
			break
		}
		fmt.Printf("%T %v\n", t, t)
	}
}
