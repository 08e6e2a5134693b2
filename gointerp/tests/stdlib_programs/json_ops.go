package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"strings"
)

type Address struct {
	City string `json:"city"`
	Zip  string `json:"zip,omitempty"`
}

type Person struct {
	Name    string            `json:"name"`
	Age     int               `json:"age"`
	Emails  []string          `json:"emails"`
	Addr    *Address          `json:"address,omitempty"`
	Tags    map[string]int    `json:"tags"`
	Score   float64           `json:"score"`
	private int
	Skip    string `json:"-"`
	Extra   map[string]any `json:"extra,omitempty"`
}

type celsius float64

func (c *celsius) UnmarshalJSON(b []byte) error {
	var s string
	if err := json.Unmarshal(b, &s); err != nil {
		return err
	}
	var v float64
	fmt.Sscanf(strings.TrimSuffix(s, "C"), "%g", &v)
	*c = celsius(v)
	return nil
}

func main() {
	p := Person{Name: "Ann", Age: 30, Emails: []string{"a@x.org"}, Addr: &Address{City: "Oslo"}, Tags: map[string]int{"b": 2, "a": 1}, Score: 1.5}
	b, err := json.Marshal(p)
	fmt.Println(string(b), err)
	b, _ = json.MarshalIndent(map[string]any{"k": []int{1, 2}, "s": "<x>"}, "", "  ")
	fmt.Println(string(b))

	var q Person
	err = json.Unmarshal([]byte(`{"name":"Bob","AGE":41,"emails":["b@y"],"address":{"city":"Rome","zip":"00100"},"tags":{"x":9},"score":2,"unknown":true,"extra":{"n":1.5,"l":[1,"a",null]}}`), &q)
	fmt.Printf("%+v %v %+v\n", q.Name, err, *q.Addr)
	fmt.Println(q.Age, q.Emails, q.Tags, q.Score, q.Extra["n"], q.Extra["l"])

	var anyv any
	err = json.Unmarshal([]byte(`[1, "two", {"three": 3}, true, null]`), &anyv)
	fmt.Println(anyv, err)

	var bad struct{ A int }
	err = json.Unmarshal([]byte(`{"A": "str"}`), &bad)
	fmt.Println(err)
	err = json.Unmarshal([]byte(`{"A": 1`), &bad)
	fmt.Println(err)
	err = json.Unmarshal([]byte(`{}`), bad)
	fmt.Println(err)
	fmt.Println(json.Valid([]byte(`{"a":1}`)), json.Valid([]byte(`{a:1}`)))

	var buf bytes.Buffer
	enc := json.NewEncoder(&buf)
	enc.Encode([]int{1, 2})
	enc.Encode(map[string]string{"a": "b"})
	fmt.Print(buf.String())
	dec := json.NewDecoder(strings.NewReader(`{"city":"A"} {"city":"B"}
{"city":"C"}`))
	for {
		var a Address
		if err := dec.Decode(&a); err != nil {
			fmt.Println("end:", err)
			break
		}
		fmt.Println(a.City)
	}
	var out bytes.Buffer
	json.Indent(&out, []byte(`{"a":[1,2]}`), ">", "\t")
	fmt.Println(out.String())
	var nums []float64
	json.Unmarshal([]byte(`[1.5, 2, -3e2]`), &nums)
	fmt.Println(nums, len(nums))
	var m map[string]int
	json.Unmarshal([]byte(`{"z": 26}`), &m)
	fmt.Println(m)
	var env struct {
		Kind string
		Data json.RawMessage
		Temp celsius
	}
	err = json.Unmarshal([]byte(`{"Kind":"pt","Data":{"x":1},"Temp":"21C"}`), &env)
	fmt.Println(env.Kind, string(env.Data), env.Temp, err)
}
