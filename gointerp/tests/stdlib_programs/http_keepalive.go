// A client keeps connections open between requests to the same server and reuses them,
// except after a Connection: close answer or a body closed before its end; it retries a
// request whose kept connection the server had closed, and CloseIdleConnections ends them.
package main

import (
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"strings"
	"sync"
)

func main() {
	var mu sync.Mutex
	seen := map[string]bool{}
	srv := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		mu.Lock()
		seen[r.RemoteAddr] = true
		mu.Unlock()
		switch r.URL.Path {
		case "/close":
			w.Header().Set("Connection", "close")
		case "/big":
			w.Write(make([]byte, 1<<20))
			return
		case "/echo":
			b, _ := io.ReadAll(r.Body)
			fmt.Fprintf(w, "got %q", b)
			return
		}
		io.WriteString(w, "hello "+r.URL.Path)
	}))
	defer srv.Close()
	client := srv.Client()
	connections := func() int {
		mu.Lock()
		defer mu.Unlock()
		return len(seen)
	}
	show := func(resp *http.Response, err error) {
		if err != nil {
			fmt.Println("error:", err)
			return
		}
		b, err := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(resp.StatusCode, string(b), err)
	}
	for _, p := range []string{"/a", "/b", "/c"} {
		show(client.Get(srv.URL + p))
	}
	fmt.Println("connections after three requests:", connections())

	show(client.Get(srv.URL + "/close"))
	show(client.Get(srv.URL + "/d"))
	fmt.Println("after a Connection: close answer:", connections())

	resp, err := client.Get(srv.URL + "/big")
	if err == nil {
		buf := make([]byte, 10)
		n, _ := resp.Body.Read(buf)
		resp.Body.Close()
		fmt.Println("read", n, "of the big body")
	}
	show(client.Get(srv.URL + "/e"))
	fmt.Println("after a body closed before its end:", connections())

	show(client.Post(srv.URL+"/echo", "text/plain", strings.NewReader("one")))
	show(client.Post(srv.URL+"/echo", "text/plain", strings.NewReader("two")))
	fmt.Println("after two posts:", connections())

	srv.CloseClientConnections()
	show(client.Get(srv.URL + "/f"))
	fmt.Println("after the server closed its connections:", connections())

	client.CloseIdleConnections()
	show(client.Get(srv.URL + "/g"))
	fmt.Println("after CloseIdleConnections:", connections())

	// A request that says Connection: close is not kept.
	req, _ := http.NewRequest("GET", srv.URL+"/h", nil)
	req.Close = true
	show(client.Do(req))
	show(client.Get(srv.URL + "/i"))
	fmt.Println("after a request that closes:", connections())
}
