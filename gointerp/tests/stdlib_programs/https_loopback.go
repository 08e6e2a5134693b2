package main

import (
	"crypto/tls"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"net/http/httptest"
	"strings"
)

func main() {
	ts := httptest.NewUnstartedServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		fmt.Fprintf(w, "secure %v %s %v", r.TLS != nil, r.Proto, r.TLS.HandshakeComplete)
	}))
	// The refused handshake below is logged with a time stamp; keep the log quiet.
	ts.Config.ErrorLog = log.New(io.Discard, "", 0)
	ts.StartTLS()
	defer ts.Close()
	fmt.Println(strings.HasPrefix(ts.URL, "https://127.0.0.1:"), ts.Certificate().Subject.Organization, ts.TLS != nil)
	resp, err := ts.Client().Get(ts.URL + "/x")
	if err != nil {
		fmt.Println(err)
		return
	}
	b, _ := io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(resp.StatusCode, string(b), resp.TLS != nil, resp.TLS.Version == tls.VersionTLS13)

	// An ordinary client does not trust the test certificate.
	_, err = http.Get(ts.URL)
	fmt.Println(err != nil && strings.Contains(err.Error(), "certificate"))

	// Plain HTTP to a TLS port gets Go's answer.
	c, _ := net.Dial("tcp", strings.TrimPrefix(ts.URL, "https://"))
	io.WriteString(c, "GET / HTTP/1.1\r\nHost: x\r\n\r\n")
	reply, _ := io.ReadAll(c)
	c.Close()
	fmt.Printf("%q\n", reply)

	// A server of its own: ServeTLS with the certificate in the config.
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	cfg := ts.TLS.Clone()
	srv := &http.Server{TLSConfig: cfg, Handler: http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) { io.WriteString(w, "own server") })}
	go srv.ServeTLS(ln, "", "")
	client := &http.Client{Transport: &http.Transport{TLSClientConfig: &tls.Config{InsecureSkipVerify: true}}}
	resp, err = client.Get("https://" + ln.Addr().String())
	if err == nil {
		b, _ = io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b))
	} else {
		fmt.Println(err)
	}
	srv.Close()
	fmt.Println(srv.ListenAndServeTLS("missing-cert.pem", "missing-key.pem"))
}
