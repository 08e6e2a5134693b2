// expected: documentation (the interpreter keeps no CPU profile, execution trace or binary
// profiles; the output follows net/http/pprof's answers when profiling cannot be enabled).
package main

import (
	"fmt"
	"net/http"
	"net/http/httptest"
	_ "net/http/pprof"
)

func main() {
	for _, target := range []string{
		"/debug/pprof/profile?seconds=1",
		"/debug/pprof/trace?seconds=0.5",
		"/debug/pprof/heap",
		"/debug/pprof/goroutine?seconds=1",
	} {
		w := httptest.NewRecorder()
		http.DefaultServeMux.ServeHTTP(w, httptest.NewRequest("GET", target, nil))
		h := w.Header()
		fmt.Printf("%s\n  %d %q\n  %s|%s|%s\n", target, w.Code, w.Body.String(), h.Get("Content-Type"),
			h.Get("Content-Disposition"), h.Get("X-Go-Pprof"))
	}
}
