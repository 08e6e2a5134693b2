package main

import (
	"context"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"net/http/httptrace"
	"strings"
)

func main() {
	ts := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) { io.WriteString(w, "traced") }))
	defer ts.Close()
	port := ts.URL[strings.LastIndex(ts.URL, ":")+1:]
	var events []string
	trace := &httptrace.ClientTrace{
		GetConn:      func(hostPort string) { events = append(events, "GetConn "+strings.Replace(hostPort, port, "PORT", 1)) },
		DNSStart:     func(info httptrace.DNSStartInfo) { events = append(events, "DNSStart "+info.Host) },
		DNSDone:      func(info httptrace.DNSDoneInfo) { events = append(events, fmt.Sprint("DNSDone ", info.Err, len(info.Addrs) > 0)) },
		ConnectStart: func(network, addr string) { events = append(events, "ConnectStart "+network) },
		ConnectDone: func(network, addr string, err error) {
			if err == nil {
				events = append(events, "ConnectDone "+network)
			}
		},
		GotConn:              func(info httptrace.GotConnInfo) { events = append(events, fmt.Sprint("GotConn ", info.Conn != nil, info.Reused)) },
		WroteHeaders:         func() { events = append(events, "WroteHeaders") },
		WroteRequest:         func(info httptrace.WroteRequestInfo) { events = append(events, fmt.Sprint("WroteRequest ", info.Err)) },
		GotFirstResponseByte: func() { events = append(events, "GotFirstResponseByte") },
	}
	outer := &httptrace.ClientTrace{GotConn: func(httptrace.GotConnInfo) { events = append(events, "outer GotConn") }}
	ctx := httptrace.WithClientTrace(httptrace.WithClientTrace(context.Background(), outer), trace)
	fmt.Println(httptrace.ContextClientTrace(ctx) == trace, httptrace.ContextClientTrace(context.Background()) == nil)
	req, _ := http.NewRequestWithContext(ctx, "GET", "http://localhost:"+port+"/", nil)
	resp, err := http.DefaultTransport.RoundTrip(req)
	if err != nil {
		fmt.Println(err)
		return
	}
	b, _ := io.ReadAll(resp.Body)
	resp.Body.Close()
	fmt.Println(string(b))
	seen := map[string]bool{}
	for _, e := range events {
		if !seen[e] {
			seen[e] = true
			fmt.Println(e)
		}
	}
}
