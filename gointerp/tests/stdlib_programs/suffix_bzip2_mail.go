package main

import (
	"bytes"
	"compress/bzip2"
	"encoding/base64"
	"fmt"
	"index/suffixarray"
	"io"
	"net/mail"
	"regexp"
	"sort"
	"strings"
)

const sample = "QlpoOTFBWSZTWQVqLYQAABFZgAAQQAAQEDdnzJAgACGVP1TJk09R+onoUwmmgNMSlqpGt02xmFAgp/I21QTjIZHWhPgUo492LuSKcKEgCtRbCA=="

func main() {
	data := []byte("banana bandana banana")
	idx := suffixarray.New(data)
	offs := idx.Lookup([]byte("ana"), -1)
	sort.Ints(offs)
	fmt.Println(offs, len(idx.Lookup([]byte("an"), 2)), idx.Lookup([]byte("zz"), -1) == nil)
	for _, m := range idx.FindAllIndex(regexp.MustCompile(`b[an]+`), -1) {
		fmt.Println(m, string(data[m[0]:m[1]]))
	}
	fmt.Println(string(idx.Bytes()) == string(data))
	var saved bytes.Buffer
	fmt.Println(idx.Write(&saved))
	var idx2 suffixarray.Index
	fmt.Println(idx2.Read(&saved), len(idx2.Lookup([]byte("band"), -1)))
	fmt.Println(idx2.Read(strings.NewReader("x")) != nil)

	raw, _ := base64.StdEncoding.DecodeString(sample)
	text, err := io.ReadAll(bzip2.NewReader(bytes.NewReader(raw)))
	fmt.Printf("%q %v\n", text, err)
	bad := append([]byte{}, raw...)
	bad[20] ^= 0xff
	_, err = io.ReadAll(bzip2.NewReader(bytes.NewReader(bad)))
	fmt.Println(err)
	_, err = io.ReadAll(bzip2.NewReader(strings.NewReader("BZh9xx")))
	fmt.Println(err)
	_, err = io.ReadAll(bzip2.NewReader(strings.NewReader("not bzip2")))
	fmt.Println(err, bzip2.StructuralError("x").Error())
	_, err = io.ReadAll(bzip2.NewReader(bytes.NewReader(raw[:30])))
	fmt.Println(err)

	msg := "From: Gopher <gopher@example.com>\r\n" +
		"To: \"Ann B.\" <ann@example.org>, bob@example.net\r\n" +
		"Subject: =?utf-8?q?caf=C3=A9?=\r\n" +
		"Date: Mon, 02 Jan 2006 15:04:05 -0700\r\n" +
		"\r\n" +
		"Body text\r\n"
	m, err := mail.ReadMessage(strings.NewReader(msg))
	if err != nil {
		panic(err)
	}
	fmt.Println(m.Header.Get("Subject"))
	d, err := m.Header.Date()
	fmt.Println(d.UTC(), err)
	to, err := m.Header.AddressList("To")
	for _, a := range to {
		fmt.Printf("%q %q %s\n", a.Name, a.Address, a)
	}
	fmt.Println(err)
	body, _ := io.ReadAll(m.Body)
	fmt.Printf("%q\n", body)
	_, err = m.Header.AddressList("Cc")
	fmt.Println(err)
	for _, s := range []string{"Alice <alice@example.com>", "=?iso-8859-1?q?J=F6rg?= <j@x.de>", "bare@host", "<@bad>", "no at sign", "a@b, c@d", `"quoted \" name" <q@x>`, "Group: a@b, c@d;"} {
		a, err := mail.ParseAddress(s)
		fmt.Println(a, err)
	}
	list, err := mail.ParseAddressList("a@b.c, Bee <b@c.d>")
	fmt.Println(list, err)
	fmt.Println((&mail.Address{Name: "Jörg", Address: "j@x.de"}).String())
	dt, err := mail.ParseDate("Tue, 1 Jul 2003 10:52:37 +0200")
	fmt.Println(dt, err)
	_, err = mail.ParseDate("yesterday")
	fmt.Println(err)
	_, err = mail.ReadMessage(strings.NewReader("Bad header line\r\n\r\n"))
	fmt.Println(err)
	var p mail.AddressParser
	fmt.Println(p.Parse("x@y.z"))
	fmt.Println(mail.ErrHeaderNotPresent)
}
