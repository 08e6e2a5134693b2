package main

import (
	"bufio"
	"context"
	"errors"
	"fmt"
	"io"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"time"
)

func get(c *http.Client, url string) {
	resp, err := c.Get(url)
	if err != nil {
		fmt.Println("error:", strings.ReplaceAll(err.Error(), url[:strings.LastIndex(url, "/")], "BASE"))
		return
	}
	defer resp.Body.Close()
	b, _ := io.ReadAll(resp.Body)
	if len(b) > 100 {
		b = []byte(fmt.Sprintf("%d bytes", len(b)))
	}
	fmt.Printf("%d %q %q cl=%d te=%v\n", resp.StatusCode, resp.Header.Get("Content-Type"), string(b), resp.ContentLength, resp.TransferEncoding)
}

// raw sends a request as written and prints the status line and the named headers.
func raw(addr, req string, headers ...string) {
	c, err := net.Dial("tcp", addr)
	if err != nil {
		fmt.Println(err)
		return
	}
	defer c.Close()
	io.WriteString(c, req)
	resp, err := http.ReadResponse(bufio.NewReader(c), nil)
	if err != nil {
		fmt.Println("raw:", err)
		return
	}
	b, _ := io.ReadAll(resp.Body)
	if len(b) > 100 {
		b = []byte(fmt.Sprintf("%d bytes", len(b)))
	}
	var hs []string
	for _, h := range headers {
		hs = append(hs, h+"="+resp.Header.Get(h))
	}
	fmt.Printf("raw: %s %q %v\n", resp.Status, string(b), hs)
}

func main() {
	dir, _ := os.MkdirTemp("", "srv")
	defer os.RemoveAll(dir)
	os.WriteFile(filepath.Join(dir, "a.txt"), []byte("file a contents\n"), 0o644)
	os.Mkdir(filepath.Join(dir, "sub"), 0o755)
	os.WriteFile(filepath.Join(dir, "sub", "index.html"), []byte("<html>sub index</html>"), 0o644)
	os.WriteFile(filepath.Join(dir, "..", "outside-secret.txt"), []byte("secret"), 0o644)
	defer os.Remove(filepath.Join(dir, "..", "outside-secret.txt"))

	mux := http.NewServeMux()
	mux.HandleFunc("/hello", func(w http.ResponseWriter, r *http.Request) {
		fmt.Fprintf(w, "hello %s via %s", r.URL.Query().Get("name"), r.Method)
	})
	mux.HandleFunc("/json", func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("Content-Type", "application/json")
		w.WriteHeader(http.StatusCreated)
		io.WriteString(w, `{"ok":true}`)
	})
	mux.HandleFunc("/big", func(w http.ResponseWriter, r *http.Request) {
		io.WriteString(w, strings.Repeat("x", 5000))
	})
	mux.HandleFunc("/flush", func(w http.ResponseWriter, r *http.Request) {
		io.WriteString(w, "part1 ")
		w.(http.Flusher).Flush()
		io.WriteString(w, "part2")
	})
	mux.HandleFunc("/form", func(w http.ResponseWriter, r *http.Request) {
		r.ParseForm()
		keys := []string{}
		for k := range r.Form {
			keys = append(keys, k+"="+strings.Join(r.Form[k], ","))
		}
		sort.Strings(keys)
		fmt.Fprintf(w, "%s %v post=%q", r.Method, keys, r.PostFormValue("b"))
	})
	mux.HandleFunc("/echo", func(w http.ResponseWriter, r *http.Request) {
		b, err := io.ReadAll(r.Body)
		fmt.Fprintf(w, "%d %q %v %d", len(b), string(b), err, r.ContentLength)
	})
	mux.HandleFunc("/cookie", func(w http.ResponseWriter, r *http.Request) {
		c, err := r.Cookie("flavor")
		http.SetCookie(w, &http.Cookie{Name: "seen", Value: "yes", Path: "/"})
		if err != nil {
			fmt.Fprint(w, "no cookie: ", err)
			return
		}
		fmt.Fprint(w, "cookie ", c.Value)
	})
	mux.HandleFunc("/fail", func(w http.ResponseWriter, r *http.Request) {
		http.Error(w, "something broke", http.StatusInternalServerError)
	})
	mux.HandleFunc("/moved", func(w http.ResponseWriter, r *http.Request) {
		http.Redirect(w, r, "/hello?name=redirected", http.StatusFound)
	})
	mux.Handle("/old", http.RedirectHandler("/hello?name=old", http.StatusMovedPermanently))
	mux.HandleFunc("/tree/", func(w http.ResponseWriter, r *http.Request) { fmt.Fprint(w, "tree ", r.URL.Path) })
	mux.Handle("/files/", http.StripPrefix("/files/", http.FileServer(http.Dir(dir))))
	mux.HandleFunc("/headers", func(w http.ResponseWriter, r *http.Request) {
		fmt.Fprintf(w, "%s|%s|%s", r.Host, r.Header.Get("X-Test"), r.UserAgent())
	})
	mux.HandleFunc("/nocontent", func(w http.ResponseWriter, r *http.Request) { w.WriteHeader(http.StatusNoContent) })
	mux.HandleFunc("/panic", func(w http.ResponseWriter, r *http.Request) { panic(http.ErrAbortHandler) })
	mux.Handle("/slow", http.TimeoutHandler(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		time.Sleep(300 * time.Millisecond)
		io.WriteString(w, "too late")
	}), 50*time.Millisecond, "timed out"))
	gone := make(chan string, 1)
	mux.HandleFunc("/wait", func(w http.ResponseWriter, r *http.Request) {
		select {
		case <-r.Context().Done():
			gone <- "client went away: " + r.Context().Err().Error()
		case <-time.After(5 * time.Second):
			gone <- "not noticed"
		}
	})
	mux.Handle("/limited", http.MaxBytesHandler(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		_, err := io.ReadAll(r.Body)
		var mbe *http.MaxBytesError
		fmt.Fprint(w, errors.As(err, &mbe), err)
	}), 4))

	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Println(err)
		return
	}
	states := make(chan http.ConnState, 100)
	srv := &http.Server{Handler: mux, ReadHeaderTimeout: 5 * time.Second}
	done := make(chan error)
	go func() { done <- srv.Serve(ln) }()
	base := "http://" + ln.Addr().String()
	c := &http.Client{}

	get(c, base+"/hello?name=gopher")
	get(c, base+"/json")
	get(c, base+"/big")
	get(c, base+"/flush")
	get(c, base+"/fail")
	get(c, base+"/moved")
	get(c, base+"/old")
	get(c, base+"/nowhere")
	get(c, base+"/tree/a/b")
	get(c, base+"/tree")
	get(c, base+"/files/a.txt")
	get(c, base+"/files/sub/")
	get(c, base+"/files/sub/index.html")
	get(c, base+"/files/nothing.txt")
	get(c, base+"/files/../outside-secret.txt")
	get(c, base+"/files/..%2foutside-secret.txt")
	get(c, base+"/nocontent")
	get(c, base+"/panic")
	get(c, base+"/slow")

	resp, err := c.Post(base+"/echo", "text/plain", strings.NewReader("posted body"))
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b))
	}
	resp, err = c.PostForm(base+"/form?a=1&b=q", map[string][]string{"b": {"2"}, "c": {"x y"}})
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b))
	}
	resp, err = c.Post(base+"/limited", "text/plain", strings.NewReader("more than four"))
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b))
	}
	req, _ := http.NewRequest("GET", base+"/cookie", nil)
	req.AddCookie(&http.Cookie{Name: "flavor", Value: "oatmeal"})
	resp, err = c.Do(req)
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b), resp.Cookies()[0].Name, resp.Cookies()[0].Value)
	}
	req, _ = http.NewRequest("GET", base+"/headers", nil)
	req.Header.Set("X-Test", "yes")
	req.Header.Set("User-Agent", "tester/1")
	resp, err = c.Do(req)
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(strings.HasPrefix(string(b), "127.0.0.1:"), strings.SplitN(string(b), "|", 2)[1])
	}
	req, _ = http.NewRequest("HEAD", base+"/hello", nil)
	resp, err = c.Do(req)
	if err == nil {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println("HEAD", resp.StatusCode, len(b), resp.ContentLength)
	}

	addr := ln.Addr().String()
	raw(addr, "GET /hello?name=raw HTTP/1.0\r\n\r\n", "Content-Length", "Connection")
	raw(addr, "GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "Content-Length", "Connection")
	raw(addr, "GET /hello HTTP/1.1\r\n\r\n", "Connection")
	raw(addr, "BAD\r\n\r\n", "Connection")
	raw(addr, "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
	raw(addr, "GET /big HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "Transfer-Encoding")
	raw(addr, "GET /files/a.txt HTTP/1.1\r\nHost: x\r\nRange: bytes=5-8\r\nConnection: close\r\n\r\n", "Content-Range", "Accept-Ranges")
	raw(addr, "GET /files/a.txt HTTP/1.1\r\nHost: x\r\nRange: bytes=100-200\r\nConnection: close\r\n\r\n", "Content-Range")
	raw(addr, "OPTIONS * HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "Content-Length")

	// A client that leaves ends the request's context.
	wc, _ := net.Dial("tcp", addr)
	io.WriteString(wc, "GET /wait HTTP/1.1\r\nHost: x\r\n\r\n")
	time.Sleep(100 * time.Millisecond)
	wc.Close()
	fmt.Println(<-gone)

	// Two requests on one connection.
	kc, _ := net.Dial("tcp", addr)
	io.WriteString(kc, "GET /hello?name=one HTTP/1.1\r\nHost: x\r\n\r\nGET /hello?name=two HTTP/1.1\r\nHost: x\r\n\r\n")
	br := bufio.NewReader(kc)
	for i := 0; i < 2; i++ {
		resp, err := http.ReadResponse(br, nil)
		if err != nil {
			fmt.Println(err)
			break
		}
		b, _ := io.ReadAll(resp.Body)
		fmt.Println("keep-alive:", string(b))
	}
	kc.Close()

	ctx, cancel := context.WithTimeout(context.Background(), 5*time.Second)
	defer cancel()
	fmt.Println("shutdown:", srv.Shutdown(ctx))
	fmt.Println("serve returned:", <-done)
	_, err = c.Get(base + "/hello")
	fmt.Println(err != nil)
	fmt.Println(srv.ListenAndServe())
	close(states)

	ln2, _ := net.Listen("tcp", "127.0.0.1:0")
	srv2 := &http.Server{Handler: mux}
	go srv2.Serve(ln2)
	get(c, "http://"+ln2.Addr().String()+"/hello?name=second")
	fmt.Println("close:", srv2.Close())
	fmt.Println(http.StateActive, http.StateIdle, http.StateClosed)
}
