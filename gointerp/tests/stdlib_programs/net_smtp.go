package main

import (
	"fmt"
	"net"
	"net/smtp"
	"net/textproto"
	"strings"
)

// A tiny SMTP server: enough of the protocol for one message, recording what it is told.
func serve(ln net.Listener, log chan<- string) {
	c, err := ln.Accept()
	if err != nil {
		return
	}
	defer c.Close()
	tp := textproto.NewConn(c)
	tp.PrintfLine("220 localhost ESMTP test")
	for {
		line, err := tp.ReadLine()
		if err != nil {
			return
		}
		verb := strings.ToUpper(strings.Fields(line)[0])
		switch verb {
		case "EHLO":
			tp.PrintfLine("250-localhost greets you")
			tp.PrintfLine("250-8BITMIME")
			tp.PrintfLine("250-AUTH PLAIN")
			tp.PrintfLine("250 SIZE 1000")
		case "AUTH":
			log <- "auth " + line
			tp.PrintfLine("235 ok")
		case "MAIL", "RCPT":
			log <- line
			tp.PrintfLine("250 ok")
		case "DATA":
			tp.PrintfLine("354 go ahead")
			body, _ := tp.ReadDotLines()
			log <- "data " + strings.Join(body, "|")
			tp.PrintfLine("250 queued")
		case "RSET", "NOOP":
			tp.PrintfLine("250 ok")
		case "VRFY":
			tp.PrintfLine("550 no such user")
		case "QUIT":
			tp.PrintfLine("221 bye")
			close(log)
			return
		default:
			tp.PrintfLine("502 unknown")
		}
	}
}

func main() {
	ln, _ := net.Listen("tcp", "127.0.0.1:0")
	log := make(chan string, 20)
	go serve(ln, log)
	c, err := smtp.Dial(ln.Addr().String())
	fmt.Println(err)
	fmt.Println(c.Hello("client.example"))
	ok, param := c.Extension("SIZE")
	fmt.Println(ok, param)
	ok, _ = c.Extension("STARTTLS")
	fmt.Println(ok)
	fmt.Println(c.Auth(smtp.PlainAuth("", "user", "secret", "127.0.0.1")))
	fmt.Println(c.Mail("from@example.com"))
	fmt.Println(c.Rcpt("to@example.com"))
	w, err := c.Data()
	fmt.Println(err)
	fmt.Fprint(w, "Subject: hi\r\n\r\nline one\r\n.starts with a dot\r\n")
	fmt.Println(w.Close())
	fmt.Println(c.Verify("nobody@example.com"))
	fmt.Println(c.Noop(), c.Reset())
	fmt.Println(c.Quit())
	for l := range log {
		fmt.Println("server:", l)
	}

	// PlainAuth refuses to send credentials in the clear to another host.
	_, _, err = smtp.PlainAuth("", "u", "p", "mail.example.com").Start(&smtp.ServerInfo{Name: "mail.example.com"})
	fmt.Println(err)
	proto, resp, err := smtp.CRAMMD5Auth("user", "secret").Start(&smtp.ServerInfo{Name: "x"})
	fmt.Println(proto, string(resp), err)
	_, err = smtp.Dial("127.0.0.1:1")
	fmt.Println(err != nil)
	fmt.Println(smtp.SendMail(ln.Addr().String(), nil, "a@b.c", []string{"x\ny@z"}, nil))
}
