package main

import (
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"strings"
)

func handler(w http.ResponseWriter, r *http.Request) {
	if r.URL.Path == "/missing" {
		http.NotFound(w, r)
		return
	}
	w.Header().Set("X-Handler", "yes")
	w.Header().Set("Trailer", "X-Sum")
	b, _ := io.ReadAll(r.Body)
	fmt.Fprintf(w, "<p>%s %s %q from %s host %s</p>", r.Method, r.URL.Path, string(b), r.RemoteAddr, r.Host)
	w.Header().Set("X-Sum", "42")
}

func main() {
	req := httptest.NewRequest("POST", "/submit?x=1", strings.NewReader("payload"))
	w := httptest.NewRecorder()
	handler(w, req)
	resp := w.Result()
	body, _ := io.ReadAll(resp.Body)
	fmt.Println(resp.StatusCode, resp.Status, resp.Header.Get("Content-Type"), resp.Header.Get("X-Handler"), resp.Trailer.Get("X-Sum"))
	fmt.Println(string(body), w.Code, w.Flushed, w.Body.Len())

	w = httptest.NewRecorder()
	handler(w, httptest.NewRequest("GET", "http://other.example/missing", nil))
	fmt.Println(w.Code, w.Body.String(), w.Header().Get("X-Content-Type-Options"))

	w = httptest.NewRecorder()
	w.WriteHeader(http.StatusTeapot)
	w.WriteString("short")
	w.Flush()
	fmt.Println(w.Code, w.Flushed, w.Result().Status, w.Result().ContentLength)

	ts := httptest.NewServer(http.HandlerFunc(handler))
	defer ts.Close()
	res, err := http.Get(ts.URL + "/live")
	if err != nil {
		fmt.Println(err)
		return
	}
	b, _ := io.ReadAll(res.Body)
	res.Body.Close()
	s := string(b)
	fmt.Println(res.StatusCode, strings.Contains(s, "GET /live \"\" from 127.0.0.1:"), strings.HasPrefix(ts.URL, "http://127.0.0.1:"))
	res, err = ts.Client().Post(ts.URL+"/c", "text/plain", strings.NewReader("via client"))
	if err == nil {
		b, _ = io.ReadAll(res.Body)
		res.Body.Close()
		fmt.Println(strings.Contains(string(b), `POST /c "via client"`))
	}
	ts2 := httptest.NewUnstartedServer(http.HandlerFunc(handler))
	ts2.Config.Handler = http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) { io.WriteString(w, "configured") })
	ts2.Start()
	res, _ = http.Get(ts2.URL)
	b, _ = io.ReadAll(res.Body)
	res.Body.Close()
	fmt.Println(string(b))
	ts2.CloseClientConnections()
	ts2.Close()
	_, err = http.Get(ts2.URL)
	fmt.Println(err != nil, httptest.DefaultRemoteAddr)
}
