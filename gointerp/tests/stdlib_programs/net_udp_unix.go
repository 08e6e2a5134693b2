package main

import (
	"errors"
	"fmt"
	"io"
	"net"
	"os"
	"path/filepath"
	"strings"
	"time"
)

func udp() {
	srv, err := net.ListenUDP("udp", &net.UDPAddr{IP: net.IPv4(127, 0, 0, 1)})
	fmt.Println("listen:", err, srv.LocalAddr().Network())
	cli, err := net.DialUDP("udp", nil, srv.LocalAddr().(*net.UDPAddr))
	fmt.Println("dial:", err, cli.RemoteAddr().String() == srv.LocalAddr().String())
	cli.Write([]byte("ping"))
	buf := make([]byte, 64)
	n, from, err := srv.ReadFromUDP(buf)
	fmt.Println("server got:", string(buf[:n]), err, from.String() == cli.LocalAddr().String())
	srv.WriteToUDP([]byte("pong"), from)
	n, err = cli.Read(buf)
	fmt.Println("client got:", string(buf[:n]), err)
	_, err = cli.WriteTo([]byte("x"), from)
	fmt.Println(strings.Contains(err.Error(), "use of WriteTo with pre-connected connection"), errors.Is(err, net.ErrWriteToConnected))
	srv.SetReadDeadline(time.Now().Add(30 * time.Millisecond))
	_, _, err = srv.ReadFrom(buf)
	var ne net.Error
	fmt.Println(errors.As(err, &ne) && ne.Timeout(), errors.Is(err, os.ErrDeadlineExceeded), strings.HasPrefix(err.Error(), "read udp 127.0.0.1:"))
	srv.SetReadDeadline(time.Time{})
	pc, err := net.ListenPacket("udp4", "127.0.0.1:0")
	fmt.Println("listenpacket:", err)
	pc.WriteTo([]byte("via packetconn"), srv.LocalAddr())
	n, addr, _ := srv.ReadFrom(buf)
	fmt.Println(string(buf[:n]), addr.String() == pc.LocalAddr().String())
	pc.Close()
	cli.Close()
	srv.Close()
	_, _, err = srv.ReadFrom(buf)
	fmt.Println(errors.Is(err, net.ErrClosed))
	a, err := net.ResolveUDPAddr("udp", "127.0.0.1:53")
	fmt.Println(a, err, a.Network(), a.AddrPort())
}

func unixStream(dir string) {
	path := filepath.Join(dir, "s.sock")
	ln, err := net.Listen("unix", path)
	fmt.Println("unix listen:", err, ln.Addr().Network(), ln.Addr().String() == path)
	done := make(chan bool)
	go func() {
		c, err := ln.Accept()
		if err != nil {
			fmt.Println("accept:", err)
			return
		}
		b, _ := io.ReadAll(c)
		c.Write([]byte(strings.ToUpper(string(b))))
		c.Close()
		done <- true
	}()
	c, err := net.Dial("unix", path)
	fmt.Println("unix dial:", err, c.RemoteAddr().String() == path)
	c.Write([]byte("over a unix socket"))
	c.(*net.UnixConn).CloseWrite()
	b, _ := io.ReadAll(c)
	fmt.Println(string(b))
	<-done
	c.Close()
	ln.Close()
	_, err = os.Stat(path)
	fmt.Println("socket file removed:", os.IsNotExist(err))
	_, err = net.Dial("unix", path)
	fmt.Println(strings.HasSuffix(err.Error(), "connect: no such file or directory"))
}

func unixgram(dir string) {
	spath := filepath.Join(dir, "g.sock")
	cpath := filepath.Join(dir, "c.sock")
	srv, err := net.ListenUnixgram("unixgram", &net.UnixAddr{Name: spath, Net: "unixgram"})
	fmt.Println("unixgram:", err)
	cli, err := net.ListenUnixgram("unixgram", &net.UnixAddr{Name: cpath, Net: "unixgram"})
	fmt.Println("unixgram:", err)
	cli.WriteToUnix([]byte("datagram"), srv.LocalAddr().(*net.UnixAddr))
	buf := make([]byte, 32)
	n, from, err := srv.ReadFromUnix(buf)
	fmt.Println(string(buf[:n]), from.Name == cpath, from.Net, err)
	srv.Close()
	cli.Close()
}

func closeWhileReading() {
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	defer ln.Close()
	c, _ := net.Dial("tcp", ln.Addr().String())
	peer, _ := ln.Accept()
	defer peer.Close()
	res := make(chan error)
	go func() {
		_, err := c.Read(make([]byte, 8))
		res <- err
	}()
	time.Sleep(50 * time.Millisecond)
	c.Close()
	err := <-res
	fmt.Println("blocked read after close:", errors.Is(err, net.ErrClosed))
	// A new socket may take the freed descriptor number; the old conn must not reach it.
	c2, _ := net.Dial("tcp", ln.Addr().String())
	peer2, _ := ln.Accept()
	peer2.Write([]byte("for c2"))
	_, err = c.Read(make([]byte, 8))
	fmt.Println("old conn:", errors.Is(err, net.ErrClosed))
	b := make([]byte, 8)
	n, _ := c2.Read(b)
	fmt.Println("new conn:", string(b[:n]))
	c2.Close()
	peer2.Close()
	// A deadline set while a Read is blocked ends that Read.
	c3, _ := net.Dial("tcp", ln.Addr().String())
	peer3, _ := ln.Accept()
	go func() {
		_, err := c3.Read(make([]byte, 8))
		res <- err
	}()
	time.Sleep(50 * time.Millisecond)
	c3.SetReadDeadline(time.Now())
	err = <-res
	fmt.Println("deadline set during read:", errors.Is(err, os.ErrDeadlineExceeded))
	c3.SetReadDeadline(time.Time{})
	peer3.Write([]byte("after"))
	n, err = c3.Read(b)
	fmt.Println(string(b[:n]), err)
	c3.Close()
	peer3.Close()
	// Closing a listener wakes a blocked Accept.
	ln2, _ := net.Listen("tcp", "127.0.0.1:0")
	go func() {
		_, err := ln2.Accept()
		res <- err
	}()
	time.Sleep(50 * time.Millisecond)
	ln2.Close()
	fmt.Println("blocked accept after close:", errors.Is(<-res, net.ErrClosed))
}

func pipe() {
	a, b := net.Pipe()
	go func() {
		a.Write([]byte("through the pipe"))
		a.Close()
	}()
	data, err := io.ReadAll(b)
	fmt.Println(string(data), err, a.LocalAddr(), a.RemoteAddr().Network())
	_, err = a.Write([]byte("x"))
	fmt.Println(err)
}

func buffers() {
	bufs := net.Buffers{[]byte("ab"), []byte("cde"), []byte("f")}
	var sb strings.Builder
	n, err := bufs.WriteTo(&sb)
	fmt.Println(n, err, sb.String(), len(bufs))
	bufs = net.Buffers{[]byte("hello"), []byte("world")}
	p := make([]byte, 7)
	k, err := bufs.Read(p)
	fmt.Println(k, err, string(p[:k]), len(bufs))
}

func main() {
	dir, _ := os.MkdirTemp("", "netprog")
	defer os.RemoveAll(dir)
	udp()
	unixStream(dir)
	unixgram(dir)
	closeWhileReading()
	pipe()
	buffers()
	_, err := net.Dial("tcp", "127.0.0.1")
	fmt.Println(err)
	_, err = net.Dial("foo", "x:1")
	fmt.Println(err)
	_, err = net.Dial("tcp", "")
	fmt.Println(err)
	_, err = net.Listen("udp", "127.0.0.1:0")
	fmt.Println(err)
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	_, err = net.Listen("tcp", ln.Addr().String())
	fmt.Println(strings.HasSuffix(err.Error(), "bind: address already in use"))
	ln.Close()
	fmt.Println(strings.HasSuffix(ln.Close().Error(), ": use of closed network connection"))
	_, err = net.DialTCP("udp", nil, &net.TCPAddr{Port: 1})
	fmt.Println(err)
	_, err = net.DialUDP("udp", nil, nil)
	fmt.Println(err)
	_, err = net.DialUnix("unix", nil, nil)
	fmt.Println(err)
	var nl *net.TCPListener
	fmt.Println(nl.Close())
	tl, _ := net.ListenTCP("tcp4", &net.TCPAddr{IP: net.IPv4(127, 0, 0, 1)})
	tl.SetDeadline(time.Now().Add(20 * time.Millisecond))
	_, err = tl.AcceptTCP()
	fmt.Println(errors.Is(err, os.ErrDeadlineExceeded), tl.Addr().Network())
	f, err := tl.File()
	fmt.Println(err, f != nil)
	fl, err := net.FileListener(f)
	fmt.Println(err, fl.Addr().String() == tl.Addr().String())
	f.Close()
	fl.Close()
	tl.Close()
}
