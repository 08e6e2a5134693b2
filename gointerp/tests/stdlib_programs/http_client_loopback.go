package main

import (
	"bufio"
	"context"
	"errors"
	"fmt"
	"io"
	"net"
	"net/http"
	"net/url"
	"os"
	"strconv"
	"strings"
	"time"
)

// A tiny HTTP/1.1 server on a loopback port: it answers by path, one request per connection.
func serve(ln net.Listener) {
	for {
		c, err := ln.Accept()
		if err != nil {
			return
		}
		go handle(c)
	}
}

func handle(c net.Conn) {
	defer c.Close()
	r := bufio.NewReader(c)
	line, err := r.ReadString('\n')
	if err != nil {
		return
	}
	parts := strings.Fields(line)
	method, path := parts[0], parts[1]
	headers := map[string]string{}
	for {
		l, _ := r.ReadString('\n')
		l = strings.TrimRight(l, "\r\n")
		if l == "" {
			break
		}
		k, v, _ := strings.Cut(l, ": ")
		headers[strings.ToLower(k)] = v
	}
	var body []byte
	if n, err := strconv.Atoi(headers["content-length"]); err == nil {
		body = make([]byte, n)
		io.ReadFull(r, body)
	}
	reply := func(status string, hdrs string, b string) {
		n := len(b)
		if method == "HEAD" {
			b = ""
		}
		fmt.Fprintf(c, "HTTP/1.1 %s\r\n%sContent-Length: %d\r\nConnection: close\r\n\r\n%s", status, hdrs, n, b)
	}
	switch {
	case path == "/hello":
		reply("200 OK", "Content-Type: text/plain\r\nX-Custom: a\r\nX-Custom: b\r\n", "hello, "+headers["user-agent"])
	case path == "/echo":
		reply("201 Created", "", method+" "+headers["content-type"]+" "+string(body))
	case path == "/chunked":
		fmt.Fprintf(c, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n")
	case path == "/redirect":
		reply("302 Found", "Location: /hello\r\n", "")
	case path == "/loop":
		reply("302 Found", "Location: /loop\r\n", "")
	case path == "/missing":
		reply("404 Not Found", "", "no such page")
	case path == "/cookie":
		reply("200 OK", "Set-Cookie: session=abc123; Path=/; HttpOnly\r\n", "cookie for "+headers["cookie"])
	case path == "/slow":
		time.Sleep(2 * time.Second)
		reply("200 OK", "", "late")
	case path == "/auth":
		reply("200 OK", "", headers["authorization"])
	case strings.HasPrefix(path, "/query"):
		u, _ := url.Parse(path)
		reply("200 OK", "", u.Query().Get("q"))
	default:
		reply("500 Internal Server Error", "", "")
	}
}

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fmt.Println(err)
		os.Exit(1)
	}
	go serve(ln)
	base := "http://" + ln.Addr().String()

	resp, err := http.Get(base + "/hello")
	if err != nil {
		fmt.Println(err)
		return
	}
	b, _ := io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(resp.Status, resp.StatusCode, resp.Proto, resp.ContentLength, resp.Header.Get("Content-Type"), resp.Header.Values("X-Custom"), string(b))

	resp, _ = http.Post(base+"/echo", "text/plain", strings.NewReader("payload"))
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(resp.StatusCode, string(b))

	resp, _ = http.PostForm(base+"/echo", url.Values{"a": {"1"}, "b": {"x y"}})
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b))

	resp, _ = http.Get(base + "/chunked")
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b), resp.ContentLength, resp.TransferEncoding)

	resp, _ = http.Get(base + "/redirect")
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(resp.StatusCode, resp.Request.URL.Path, string(b))

	_, err = http.Get(base + "/loop")
	fmt.Println(strings.Replace(err.Error(), base, "BASE", 1))

	noFollow := &http.Client{CheckRedirect: func(req *http.Request, via []*http.Request) error { return http.ErrUseLastResponse }}
	resp, _ = noFollow.Get(base + "/redirect")
	loc, _ := resp.Location()
	resp.Body.Close()
	fmt.Println(resp.StatusCode, loc.Path)

	resp, _ = http.Get(base + "/missing")
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(resp.StatusCode, http.StatusText(resp.StatusCode), string(b))

	resp, _ = http.Head(base + "/hello")
	fmt.Println(resp.StatusCode, resp.ContentLength)
	resp.Body.Close()

	req, _ := http.NewRequest("PUT", base+"/echo", strings.NewReader("put body"))
	req.Header.Set("Content-Type", "application/json")
	resp, _ = http.DefaultClient.Do(req)
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b))

	req, _ = http.NewRequest("GET", base+"/auth", nil)
	req.SetBasicAuth("user", "pass")
	u, p, ok := req.BasicAuth()
	resp, _ = http.DefaultClient.Do(req)
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(u, p, ok, string(b))

	resp, _ = http.Get(base + "/cookie")
	resp.Body.Close()
	for _, c := range resp.Cookies() {
		fmt.Println(c.Name, c.Value, c.Path, c.HttpOnly, c.String())
	}
	req, _ = http.NewRequest("GET", base+"/cookie", nil)
	req.AddCookie(&http.Cookie{Name: "k", Value: "v"})
	resp, _ = http.DefaultClient.Do(req)
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b))

	resp, _ = http.Get(base + "/query?q=" + url.QueryEscape("a&b c"))
	b, _ = io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b))

	client := &http.Client{Timeout: 200 * time.Millisecond}
	_, err = client.Get(base + "/slow")
	var ue *url.Error
	fmt.Println(errors.As(err, &ue), ue.Timeout())
	fmt.Println(strings.Replace(err.Error(), base, "BASE", 1))

	ctx, cancel := context.WithCancel(context.Background())
	req, _ = http.NewRequestWithContext(ctx, "GET", base+"/slow", nil)
	go func() { time.Sleep(100 * time.Millisecond); cancel() }()
	_, err = http.DefaultClient.Do(req)
	fmt.Println(errors.Is(err, context.Canceled), strings.Replace(err.Error(), base, "BASE", 1))

	ln.Close()
	_, err = http.Get(base + "/hello")
	fmt.Println(strings.Contains(err.Error(), "connect: connection refused"))
	_, err = http.Get("ftp://example.com/x")
	fmt.Println(err)
	_, err = http.NewRequest("BAD METHOD", base, nil)
	fmt.Println(err)
	_, err = http.Get("://nope")
	fmt.Println(err)

	h := http.Header{}
	h.Add("content-type", "text/html")
	h.Add("X-A", "1")
	h.Set("x-a", "2")
	h.Write(os.Stdout)
	fmt.Println(h.Get("Content-Type"), http.CanonicalHeaderKey("x-forwarded-for"), http.DetectContentType([]byte("<html><body>hi")), http.DetectContentType([]byte{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}))
	fmt.Println(http.StatusOK, http.StatusTeapot, http.StatusText(http.StatusTeapot), http.MethodGet, http.MethodDelete)
	t, err := http.ParseTime("Mon, 02 Jan 2006 15:04:05 GMT")
	fmt.Println(t, err)
}
