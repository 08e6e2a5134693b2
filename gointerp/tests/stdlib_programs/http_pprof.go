package main

import (
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	httppprof "net/http/pprof"
	"os"
	"regexp"
	"runtime"
	"runtime/pprof"
	"strings"
	"time"
)

// serve sends a request through the default mux, where importing pprof put its handlers.
func serve(method, target, body string) *httptest.ResponseRecorder {
	w := httptest.NewRecorder()
	http.DefaultServeMux.ServeHTTP(w, httptest.NewRequest(method, target, strings.NewReader(body)))
	return w
}

func main() {
	w := serve("GET", "/debug/pprof/", "")
	fmt.Println(w.Code, w.Header().Get("Content-Type"), w.Header().Get("X-Content-Type-Options"))
	page := w.Body.String()
	fmt.Println(strings.Contains(page, "<title>/debug/pprof/</title>"), strings.Contains(page, "full goroutine stack dump"))
	for _, m := range regexp.MustCompile(`<a href='([^']*)'>([^<]*)</a>`).FindAllStringSubmatch(page, -1) {
		fmt.Println(" ", m[1], m[2])
	}

	w = serve("GET", "/debug/pprof/goroutine?debug=1", "")
	fmt.Println(w.Code, w.Header().Get("Content-Type"), strings.HasPrefix(w.Body.String(), "goroutine profile: total "))
	w = serve("GET", "/debug/pprof/nosuch", "")
	fmt.Printf("%d %q %s\n", w.Code, w.Body.String(), w.Header().Get("X-Go-Pprof"))

	// A profile of the program's own, served by name.
	p := pprof.NewProfile("widgets")
	p.Add("w1", 0)
	w = serve("GET", "/debug/pprof/widgets?debug=1", "")
	fmt.Println(w.Code, strings.HasPrefix(w.Body.String(), "widgets profile: total 1\n"))
	w = httptest.NewRecorder()
	http.DefaultServeMux.ServeHTTP(w, httptest.NewRequest("GET", "/debug/pprof/widgets?seconds=1", nil))
	fmt.Printf("%d %q\n", w.Code, w.Body.String())
	for _, q := range []string{"seconds=abc", "seconds=-1", "seconds=1&debug=1"} {
		w = serve("GET", "/debug/pprof/heap?"+q, "")
		fmt.Printf("%s: %d %q\n", q, w.Code, w.Body.String())
	}

	w = serve("GET", "/debug/pprof/cmdline", "")
	fmt.Println(w.Code, w.Body.String() == strings.Join(os.Args, "\x00"))

	// Symbol names the functions at the program counters asked for, by GET or POST.
	pc, _, _, _ := runtime.Caller(0)
	want := fmt.Sprintf("num_symbols: 1\n%#x %s\n", pc, runtime.FuncForPC(pc).Name())
	w = serve("GET", fmt.Sprintf("/debug/pprof/symbol?%#x", pc), "")
	fmt.Println(w.Code, w.Body.String() == want, runtime.FuncForPC(pc).Name())
	w = serve("POST", "/debug/pprof/symbol", fmt.Sprintf("%#x+0x0+nonsense", pc))
	fmt.Println(w.Body.String() == want)
	w = serve("GET", "/debug/pprof/symbol", "")
	fmt.Printf("%q\n", w.Body.String())

	// A server's write timeout bounds the durations asked for.
	srv := httptest.NewUnstartedServer(http.DefaultServeMux)
	srv.Config.WriteTimeout = time.Second
	srv.Start()
	defer srv.Close()
	for _, path := range []string{"/debug/pprof/profile?seconds=5", "/debug/pprof/trace?seconds=2", "/debug/pprof/goroutine?seconds=3"} {
		resp, err := http.Get(srv.URL + path)
		if err != nil {
			fmt.Println(err)
			continue
		}
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Printf("%d %q %s\n", resp.StatusCode, b, resp.Header.Get("X-Go-Pprof"))
	}

	// Handler serves one profile wherever it is mounted.
	w = httptest.NewRecorder()
	mux := http.NewServeMux()
	mux.Handle("/threads", httppprof.Handler("threadcreate"))
	mux.ServeHTTP(w, httptest.NewRequest("GET", "/threads?debug=1", nil))
	fmt.Println(w.Code, strings.HasPrefix(w.Body.String(), "threadcreate profile: total "))
}
