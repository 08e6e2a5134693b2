package main

import (
	"bytes"
	"encoding/binary"
	"fmt"
	"io"
	"net"
	"net/http"
	"net/http/cgi"
	"net/http/fcgi"
	"net/http/httptest"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

func record(typ byte, content []byte) []byte {
	var b bytes.Buffer
	b.Write([]byte{1, typ, 0, 1})
	binary.Write(&b, binary.BigEndian, uint16(len(content)))
	b.Write([]byte{0, 0})
	b.Write(content)
	return b.Bytes()
}

func params(kv ...string) []byte {
	var b bytes.Buffer
	for i := 0; i < len(kv); i += 2 {
		b.WriteByte(byte(len(kv[i])))
		b.WriteByte(byte(len(kv[i+1])))
		b.WriteString(kv[i])
		b.WriteString(kv[i+1])
	}
	return b.Bytes()
}

func main() {
	req, err := cgi.RequestFromMap(map[string]string{
		"REQUEST_METHOD":  "POST",
		"SERVER_PROTOCOL": "HTTP/1.1",
		"HTTP_HOST":       "example.com",
		"REQUEST_URI":     "/path?a=1",
		"CONTENT_LENGTH":  "5",
		"HTTP_X_CUSTOM":   "yes",
		"REMOTE_ADDR":     "10.0.0.9",
		"REMOTE_PORT":     "5555",
		"HTTPS":           "on",
	})
	fmt.Println(err, req.Method, req.URL.String(), req.Host, req.ContentLength, req.Header.Get("X-Custom"), req.RemoteAddr, req.TLS != nil)
	_, err = cgi.RequestFromMap(map[string]string{"REQUEST_METHOD": "GET"})
	fmt.Println(err)

	// A CGI script run by the host handler.
	dir, _ := os.MkdirTemp("", "cgi")
	defer os.RemoveAll(dir)
	script := filepath.Join(dir, "hello.sh")
	os.WriteFile(script, []byte("#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\nX-Script: 1\\r\\n\\r\\n'\necho \"method=$REQUEST_METHOD query=$QUERY_STRING path=$PATH_INFO\"\n"), 0o755)
	h := &cgi.Handler{Path: script, Root: "/cgi-bin/hello"}
	ts := httptest.NewServer(h)
	defer ts.Close()
	resp, err := http.Get(ts.URL + "/cgi-bin/hello/extra?x=y")
	if err != nil {
		fmt.Println(err)
	} else {
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Printf("%d %s %s %q\n", resp.StatusCode, resp.Header.Get("Content-Type"), resp.Header.Get("X-Script"), b)
	}

	// FastCGI: the child side answers a hand-written request.
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	defer ln.Close()
	go fcgi.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		env := fcgi.ProcessEnv(r)
		var keys []string
		for k := range env {
			keys = append(keys, k)
		}
		sort.Strings(keys)
		w.Header().Set("X-Fcgi", "1")
		fmt.Fprintf(w, "%s %s %s env=%v", r.Method, r.URL.Path, r.URL.RawQuery, keys)
	}))
	c, err := net.Dial("tcp", ln.Addr().String())
	if err != nil {
		fmt.Println(err)
		return
	}
	var out bytes.Buffer
	out.Write(record(1, []byte{0, 1, 0, 0, 0, 0, 0, 0}))
	out.Write(record(4, params("REQUEST_METHOD", "GET", "SERVER_PROTOCOL", "HTTP/1.1", "REQUEST_URI", "/fc?q=1", "SCRIPT_FILENAME", "/srv/app", "HTTP_HOST", "h")))
	out.Write(record(4, nil))
	out.Write(record(5, nil))
	c.Write(out.Bytes())
	var stdout bytes.Buffer
	ended := false
	for !ended {
		hdr := make([]byte, 8)
		if _, err := io.ReadFull(c, hdr); err != nil {
			fmt.Println("read:", err)
			break
		}
		n := int(binary.BigEndian.Uint16(hdr[4:6])) + int(hdr[6])
		body := make([]byte, n)
		io.ReadFull(c, body)
		switch hdr[1] {
		case 6:
			stdout.Write(body[:binary.BigEndian.Uint16(hdr[4:6])])
		case 3:
			ended = true
			fmt.Println("end request, app status", binary.BigEndian.Uint32(body[:4]))
		}
	}
	c.Close()
	var lines []string
	for _, l := range strings.Split(stdout.String(), "\r\n") {
		if !strings.HasPrefix(l, "Date: ") {
			lines = append(lines, l)
		}
	}
	text := strings.Join(lines, "|")
	fmt.Println(text)
	fmt.Println(fcgi.ErrConnClosed, fcgi.ErrRequestAborted)
}
