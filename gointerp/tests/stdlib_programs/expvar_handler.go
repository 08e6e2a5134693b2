package main

import (
	"encoding/json"
	"expvar"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"sort"
)

func main() {
	hits := expvar.NewInt("hits")
	hits.Add(3)
	hits.Add(2)
	ratio := expvar.NewFloat("ratio")
	ratio.Set(0.25)
	ratio.Add(0.5)
	name := expvar.NewString("name")
	name.Set("server")
	m := expvar.NewMap("requests")
	m.Add("GET", 4)
	m.Add("POST", 1)
	m.AddFloat("avg", 1.5)
	expvar.Publish("answer", expvar.Func(func() any { return 42 }))
	fmt.Println(hits, ratio, name, m)
	fmt.Println(hits.Value(), ratio.Value(), name.Value(), m.Get("GET"), expvar.Get("answer"), expvar.Get("missing") == nil)
	var keys []string
	expvar.Do(func(kv expvar.KeyValue) { keys = append(keys, kv.Key) })
	sort.Strings(keys)
	fmt.Println(keys)

	ts := httptest.NewServer(expvar.Handler())
	defer ts.Close()
	resp, err := http.Get(ts.URL)
	if err != nil {
		fmt.Println(err)
		return
	}
	body, _ := io.ReadAll(resp.Body)
	resp.Body.Close()
	var vars map[string]any
	fmt.Println(resp.Header.Get("Content-Type"), json.Unmarshal(body, &vars))
	for _, k := range []string{"hits", "ratio", "name", "requests", "answer"} {
		fmt.Println(k, vars[k])
	}
	_, hasMem := vars["memstats"]
	_, hasCmd := vars["cmdline"]
	fmt.Println(hasMem, hasCmd)

	rec := httptest.NewRecorder()
	http.DefaultServeMux.ServeHTTP(rec, httptest.NewRequest("GET", "/debug/vars", nil))
	fmt.Println(rec.Code)
}
