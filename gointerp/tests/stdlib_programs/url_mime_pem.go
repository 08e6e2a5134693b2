package main

import (
	"encoding/base32"
	"encoding/pem"
	"fmt"
	"mime"
	"mime/quotedprintable"
	"net/url"
	"os"
	"strings"
)

func main() {
	for _, s := range []string{
		"https://user:p%40ss@example.com:8080/a/b%20c/?q=1&r=x+y#frag",
		"mailto:joe@example.com",
		"/relative/path?x=1",
		"http://[::1]:80/",
		"http://a b.com/",
		"http://example.com/%zz",
		":foo",
		"http://x.com:port/",
	} {
		u, err := url.Parse(s)
		if err != nil {
			fmt.Println("error:", err)
			continue
		}
		fmt.Printf("%q %q %q %q %q %q %q %q\n", u.Scheme, u.User.String(), u.Host, u.Path, u.RawPath, u.RawQuery, u.Fragment, u.Opaque)
		fmt.Println(u.String(), u.Hostname(), u.Port(), u.IsAbs(), u.EscapedPath(), u.RequestURI())
	}
	v := url.Values{}
	v.Set("name", "Ava Smith")
	v.Add("friend", "Jess")
	v.Add("friend", "Sarah & Zoe")
	fmt.Println(v.Encode(), v.Get("friend"), v.Has("name"))
	q, err := url.ParseQuery("a=1&b=%zz&c=3")
	fmt.Println(q, err)
	fmt.Println(url.QueryEscape("a b/c?d"), url.PathEscape("a b/c?d"))
	s, err := url.QueryUnescape("a%2")
	fmt.Printf("%q %v\n", s, err)
	base, _ := url.Parse("http://example.com/a/b/c")
	ref, _ := url.Parse("../d?x=1")
	fmt.Println(base.ResolveReference(ref))
	fmt.Println(base.JoinPath("x", "../y"))
	j, err := url.JoinPath("https://h/p/", "q", "r")
	fmt.Println(j, err)
	u := &url.URL{Scheme: "https", Host: "h.com", Path: "/a b", User: url.UserPassword("me", "sec")}
	fmt.Println(u, u.Redacted())
	var ue *url.Error
	_, err = url.Parse("http://%41:8080/")
	fmt.Println(err)
	if e, ok := err.(*url.Error); ok {
		ue = e
		fmt.Println(ue.Op, ue.URL, ue.Unwrap())
	}
	b, _ := u.MarshalBinary()
	fmt.Println(string(b))

	// base32
	e := base32.StdEncoding.EncodeToString([]byte("hello, world"))
	fmt.Println(e, base32.HexEncoding.EncodeToString([]byte("foo")), base32.StdEncoding.WithPadding(base32.NoPadding).EncodeToString([]byte("f")))
	d, err := base32.StdEncoding.DecodeString(e)
	fmt.Printf("%q %v\n", d, err)
	_, err = base32.StdEncoding.DecodeString("NBSWY3D!")
	fmt.Println(err)

	// pem
	blk := &pem.Block{Type: "MESSAGE", Headers: map[string]string{"Animal": "Gopher"}, Bytes: []byte("test")}
	pem.Encode(os.Stdout, blk)
	p, rest := pem.Decode(pem.EncodeToMemory(blk))
	fmt.Println(p.Type, p.Headers, string(p.Bytes), len(rest))
	p, rest = pem.Decode([]byte("junk"))
	fmt.Println(p == nil, string(rest))

	// mime
	fmt.Println(mime.TypeByExtension(".html"), mime.TypeByExtension(".png"), mime.TypeByExtension(".nope"))
	mt, params, err := mime.ParseMediaType("text/html; charset=UTF-8; name=\"a b\"")
	fmt.Println(mt, params, err)
	_, _, err = mime.ParseMediaType("text/html; charset")
	fmt.Println(err)
	fmt.Println(mime.FormatMediaType("attachment", map[string]string{"filename": "résumé.txt"}))
	fmt.Println(mime.QEncoding.Encode("utf-8", "¡Hola, señor!"), mime.BEncoding.Encode("UTF-8", "¡Hola, señor!"))
	dec := new(mime.WordDecoder)
	h, err := dec.DecodeHeader("=?utf-8?q?=C2=A1Hola,_se=C3=B1or!?= and =?ISO-8859-1?q?Caf=E9?=")
	fmt.Println(h, err)
	_, err = dec.Decode("=?koi8?q?x?=")
	fmt.Println(err)
	exts, err := mime.ExtensionsByType("image/jpeg")
	fmt.Println(len(exts) > 0, err)
	mime.AddExtensionType(".brim", "application/x-brim")
	fmt.Println(mime.TypeByExtension(".BRIM"))
	var sb strings.Builder
	w := quotedprintable.NewWriter(&sb)
	w.Write([]byte("Héllo = wörld\n"))
	w.Close()
	fmt.Printf("%q\n", sb.String())
}
