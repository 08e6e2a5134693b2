package main

import (
	"errors"
	"fmt"
	"io"
	"net"
	"net/http"
	"net/http/httptest"
	"net/rpc"
	"net/rpc/jsonrpc"
	"strings"
)

type Args struct{ A, B int }

type Quotient struct{ Quo, Rem int }

type Arith int

func (t *Arith) Multiply(args *Args, reply *int) error {
	*reply = args.A * args.B
	return nil
}

func (t *Arith) Divide(args *Args, quo *Quotient) error {
	if args.B == 0 {
		return errors.New("divide by zero")
	}
	quo.Quo = args.A / args.B
	quo.Rem = args.A % args.B
	return nil
}

func main() {
	srv := rpc.NewServer()
	fmt.Println(srv.Register(new(Arith)))
	fmt.Println(srv.Register(new(Arith)))
	fmt.Println(srv.RegisterName("Calc", new(Arith)))

	// gob over TCP
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	go srv.Accept(ln)
	client, err := rpc.Dial("tcp", ln.Addr().String())
	fmt.Println(err)
	var product int
	fmt.Println(client.Call("Arith.Multiply", &Args{7, 8}, &product), product)
	var q Quotient
	fmt.Println(client.Call("Calc.Divide", &Args{17, 5}, &q), q)
	err = client.Call("Arith.Divide", &Args{1, 0}, &q)
	fmt.Println(err, errors.As(err, new(rpc.ServerError)))
	err = client.Call("Arith.Nope", &Args{}, &product)
	fmt.Println(err)
	call := client.Go("Arith.Multiply", &Args{3, 4}, &product, nil)
	<-call.Done
	fmt.Println(call.Error, product)
	client.Close()
	fmt.Println(client.Call("Arith.Multiply", &Args{1, 1}, &product))

	// JSON-RPC over a pipe
	a, b := net.Pipe()
	go srv.ServeCodec(jsonrpc.NewServerCodec(a))
	jc := jsonrpc.NewClient(b)
	fmt.Println(jc.Call("Arith.Multiply", &Args{6, 7}, &product), product)
	fmt.Println(jc.Call("Arith.Divide", &Args{6, 0}, &q))
	jc.Close()

	// Raw JSON on the wire
	c1, c2 := net.Pipe()
	go srv.ServeCodec(jsonrpc.NewServerCodec(c1))
	go io.WriteString(c2, `{"method":"Arith.Multiply","params":[{"A":2,"B":21}],"id":5}`)
	buf := make([]byte, 200)
	n, _ := c2.Read(buf)
	fmt.Print(string(buf[:n]))
	c2.Close()

	// over HTTP
	hs := httptest.NewServer(srv)
	defer hs.Close()
	hc, err := rpc.DialHTTPPath("tcp", strings.TrimPrefix(hs.URL, "http://"), rpc.DefaultRPCPath)
	fmt.Println(err)
	fmt.Println(hc.Call("Arith.Multiply", &Args{5, 5}, &product), product)
	hc.Close()
	_ = http.StatusOK
}
