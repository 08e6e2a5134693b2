package main

import (
	"fmt"
	"io"
	"net/mail"
	"strings"
)

func main() {
	msg := "Date: Mon, 23 Jun 2015 11:40:36 -0400\r\nFrom: Gopher <from@example.com>\r\nTo: Another Gopher <to@example.com>, \"Third, Person\" <third@example.com>\r\nSubject: Gophers at Gophercon\r\n\r\nMessage body\r\n"
	m, err := mail.ReadMessage(strings.NewReader(msg))
	fmt.Println(err)
	fmt.Println(m.Header.Get("Subject"))
	d, err := m.Header.Date()
	fmt.Println(d, err)
	from, _ := m.Header.AddressList("From")
	to, err := m.Header.AddressList("To")
	fmt.Println(from[0].Name, from[0].Address, len(to), to[1].Name, err)
	body, _ := io.ReadAll(m.Body)
	fmt.Printf("%q\n", body)
	a, err := mail.ParseAddress("=?utf-8?q?J=C3=B6rg?= <joerg@example.com>")
	fmt.Println(a.Name, a.Address, err, a.String())
	_, err = mail.ParseAddress("not an address")
	fmt.Println(err)
	list, err := mail.ParseAddressList("a@b.c, Bob <bob@example.org>")
	fmt.Println(len(list), list[1], err)
	t, err := mail.ParseDate("Tue, 1 Jul 2003 10:52:37 +0200")
	fmt.Println(t, err)
	fmt.Println((&mail.Address{Name: "Ünicode Name", Address: "u@example.com"}).String())
}
