package main

import (
	"bufio"
	"bytes"
	"compress/gzip"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"net/http/httputil"
	"net/url"
	"strings"
)

func main() {
	req, _ := http.NewRequest("POST", "http://example.com/path?q=1", strings.NewReader("form=data"))
	req.Header.Set("Content-Type", "application/x-www-form-urlencoded")
	req.Header.Set("X-Custom", "v")
	out, err := httputil.DumpRequestOut(req, true)
	fmt.Printf("%q %v\n", out, err)

	in, _ := http.ReadRequest(bufio.NewReader(strings.NewReader("GET /a/b?c=d HTTP/1.1\r\nHost: example.org\r\nAccept: text/plain\r\nUser-Agent: t\r\n\r\n")))
	out, err = httputil.DumpRequest(in, true)
	fmt.Printf("%q %v\n", out, err)
	fmt.Println(in.Method, in.URL.Path, in.Host, in.Header.Get("Accept"), in.RequestURI, in.Proto)

	resp, _ := http.ReadResponse(bufio.NewReader(strings.NewReader("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello")), nil)
	out, err = httputil.DumpResponse(resp, true)
	fmt.Printf("%q %v\n", out, err)
	resp, _ = http.ReadResponse(bufio.NewReader(strings.NewReader("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n")), nil)
	out, err = httputil.DumpResponse(resp, false)
	fmt.Printf("%q %v\n", out, err)

	var buf bytes.Buffer
	cw := httputil.NewChunkedWriter(&buf)
	cw.Write([]byte("hello "))
	cw.Write([]byte("world"))
	cw.Close()
	fmt.Printf("%q\n", buf.String())
	data, err := io.ReadAll(httputil.NewChunkedReader(strings.NewReader(buf.String() + "\r\n")))
	fmt.Printf("%q %v\n", data, err)

	backend := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		w.Header().Set("X-Backend", "1")
		fmt.Fprintf(w, "backend saw %s %s xff=%v host-set=%v", r.Method, r.URL.String(), r.Header.Get("X-Forwarded-For") != "", r.Host != "")
	}))
	defer backend.Close()
	target, _ := url.Parse(backend.URL + "/base")
	proxy := httputil.NewSingleHostReverseProxy(target)
	front := httptest.NewServer(proxy)
	defer front.Close()
	res, err := http.Get(front.URL + "/x?y=z")
	if err != nil {
		fmt.Println(err)
		return
	}
	b, _ := io.ReadAll(res.Body)
	res.Body.Close()
	fmt.Println(res.StatusCode, res.Header.Get("X-Backend"), string(b))

	bad, _ := url.Parse("http://127.0.0.1:1")
	p2 := httputil.NewSingleHostReverseProxy(bad)
	p2.ErrorHandler = func(w http.ResponseWriter, r *http.Request, err error) {
		w.WriteHeader(http.StatusBadGateway)
		io.WriteString(w, "backend down")
	}
	rec := httptest.NewRecorder()
	p2.ServeHTTP(rec, httptest.NewRequest("GET", "/", nil))
	fmt.Println(rec.Code, rec.Body.String())
	p3 := &httputil.ReverseProxy{Director: func(r *http.Request) {
		r.URL.Scheme = "http"
		r.URL.Host = strings.TrimPrefix(backend.URL, "http://")
	}, ModifyResponse: func(r *http.Response) error {
		r.Header.Set("X-Modified", "yes")
		return nil
	}}
	rec = httptest.NewRecorder()
	p3.ServeHTTP(rec, httptest.NewRequest("PUT", "/put", strings.NewReader("body")))
	fmt.Println(rec.Code, rec.Header().Get("X-Modified"), rec.Body.String())

	var wire bytes.Buffer
	r2, _ := http.NewRequest("GET", "http://example.com/p", nil)
	r2.WriteProxy(&wire)
	fmt.Printf("%q\n", wire.String())
	rs := &http.Response{StatusCode: 201, ProtoMajor: 1, ProtoMinor: 1, Header: http.Header{"X-A": {"b"}}, Body: io.NopCloser(strings.NewReader("made")), ContentLength: 4}
	wire.Reset()
	rs.Write(&wire)
	fmt.Printf("%q\n", wire.String())

	gz := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		if r.Header.Get("Accept-Encoding") != "gzip" {
			io.WriteString(w, "plain")
			return
		}
		w.Header().Set("Content-Encoding", "gzip")
		zw := gzip.NewWriter(w)
		io.WriteString(zw, "compressed on the wire")
		zw.Close()
	}))
	defer gz.Close()
	res, err = http.Get(gz.URL)
	if err == nil {
		b, _ := io.ReadAll(res.Body)
		res.Body.Close()
		fmt.Println(string(b), res.Uncompressed, res.ContentLength, res.Header.Get("Content-Encoding"))
	}
	rq, _ := http.NewRequest("GET", gz.URL, nil)
	rq.Header.Set("Accept-Encoding", "identity")
	res, err = http.DefaultClient.Do(rq)
	if err == nil {
		b, _ := io.ReadAll(res.Body)
		res.Body.Close()
		fmt.Println(string(b), res.Uncompressed)
	}
}
