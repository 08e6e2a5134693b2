package main

import (
	"bufio"
	"fmt"
	"net"
	"strings"
	"time"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	fmt.Println(err, ln.Addr().Network())
	go func() {
		c, err := ln.Accept()
		if err != nil {
			fmt.Println("accept:", err)
			return
		}
		line, _ := bufio.NewReader(c).ReadString('\n')
		c.Write([]byte(strings.ToUpper(line)))
		c.Close()
	}()
	c, err := net.Dial("tcp", ln.Addr().String())
	fmt.Println(err)
	fmt.Fprintf(c, "hello net\n")
	reply, err := bufio.NewReader(c).ReadString('\n')
	fmt.Printf("%q %v\n", reply, err)
	_, err = c.Read(make([]byte, 4))
	fmt.Println(err)
	c.Close()
	_, err = c.Read(make([]byte, 4))
	fmt.Println(strings.Contains(err.Error(), "use of closed network connection"))
	ln.Close()
	_, err = net.Dial("tcp", ln.Addr().String())
	fmt.Println(strings.Contains(err.Error(), "connect: connection refused"))
	ln2, _ := net.Listen("tcp", "127.0.0.1:0")
	c2, _ := net.Dial("tcp", ln2.Addr().String())
	c2.SetReadDeadline(time.Now().Add(50 * time.Millisecond))
	_, err = c2.Read(make([]byte, 4))
	ne, ok := err.(net.Error)
	fmt.Println(strings.HasSuffix(err.Error(), "i/o timeout"), ok && ne.Timeout())
	h, p, err := net.SplitHostPort("[::1]:8080")
	fmt.Println(h, p, err, net.JoinHostPort("::1", "80"), net.ParseIP("192.168.0.1"), net.ParseIP("2001:db8::1"), net.ParseIP("x"))
	_, _, err = net.SplitHostPort("nohost")
	fmt.Println(err)
}
