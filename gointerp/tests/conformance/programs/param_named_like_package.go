package main

import (
	"fmt"
	"net/url"
	"strings"
)

// Parameter and result names are in scope from the body on, so they may share the name of a
// package the signature's types use.
func describe(url string, u *url.URL) string {
	return url + " -> " + u.Host
}

func parse(raw string) (url *url.URL, err error) {
	url, err = parseURL(raw)
	return
}

var parseURL = url.Parse

func upper(strings []string, sep string) string {
	return fmt.Sprint(len(strings), sep)
}

type client struct{ base string }

func (c *client) resolve(url string, ref *url.URL) string { return c.base + url + ref.Path }

func main() {
	u, _ := url.Parse("https://example.com/a")
	fmt.Println(describe("x", u))
	fmt.Println(upper([]string{"a"}, strings.ToUpper("s")))
	p, err := parse("http://h/p?q=1")
	fmt.Println(p.Host, p.RawQuery, err)
	fmt.Println((&client{"b:"}).resolve("x", u))
	f := func(url string, v url.Values) string { return url + v.Encode() }
	fmt.Println(f("y?", url.Values{"k": {"v"}}))
}
