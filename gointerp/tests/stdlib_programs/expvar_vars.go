package main

import (
	"encoding/json"
	"expvar"
	"fmt"
	"log"
	"net/http/httptest"
	"os"
	"sort"
)

func main() {
	hits := expvar.NewInt("hits")
	hits.Add(3)
	hits.Add(4)
	ratio := expvar.NewFloat("ratio")
	ratio.Set(0.25)
	ratio.Add(0.5)
	name := expvar.NewString("name")
	name.Set(`gopher "g"`)
	m := expvar.NewMap("requests")
	m.Add("GET", 2)
	m.Add("POST", 1)
	m.AddFloat("latency", 1.5)
	m.Add("GET", 1)
	expvar.Publish("answer", expvar.Func(func() any { return map[string]int{"x": 42} }))
	fmt.Println(hits.Value(), hits, ratio.Value(), ratio, name.Value(), name)
	fmt.Println(m, m.Get("GET"), m.Get("none") == nil)
	m.Do(func(kv expvar.KeyValue) { fmt.Print(kv.Key, "=", kv.Value, " ") })
	fmt.Println()
	m.Delete("POST")
	fmt.Println(m.String())
	var own expvar.Map
	own.Init()
	own.Set("k", hits)
	fmt.Println(own.String(), expvar.Get("answer"), expvar.Get("missing") == nil)
	var names []string
	expvar.Do(func(kv expvar.KeyValue) { names = append(names, kv.Key) })
	sort.Strings(names)
	fmt.Println(names)

	rec := httptest.NewRecorder()
	expvar.Handler().ServeHTTP(rec, httptest.NewRequest("GET", "/debug/vars", nil))
	var all map[string]any
	err := json.Unmarshal(rec.Body.Bytes(), &all)
	fmt.Println(rec.Code, rec.Header().Get("Content-Type"), err)
	for _, k := range []string{"hits", "ratio", "name", "requests", "answer"} {
		fmt.Println(k, all[k])
	}
	_, hasMem := all["memstats"]
	_, hasCmd := all["cmdline"]
	fmt.Println(hasMem, hasCmd)
	log.SetFlags(0)
	log.SetOutput(os.Stdout)
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		expvar.NewInt("hits")
	}()
}
