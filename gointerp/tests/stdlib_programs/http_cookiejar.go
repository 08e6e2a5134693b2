package main

import (
	"fmt"
	"io"
	"net/http"
	"net/http/cookiejar"
	"net/http/httptest"
	"net/url"
)

func main() {
	jar, err := cookiejar.New(nil)
	fmt.Println(err)
	u, _ := url.Parse("http://www.example.com/path/page")
	jar.SetCookies(u, []*http.Cookie{
		{Name: "a", Value: "1"},
		{Name: "b", Value: "2", Path: "/"},
		{Name: "c", Value: "3", Domain: "example.com"},
		{Name: "gone", Value: "x", MaxAge: -1},
		{Name: "other", Value: "y", Domain: "other.org"},
	})
	show := func(s string) {
		u, _ := url.Parse(s)
		var names []string
		for _, c := range jar.Cookies(u) {
			names = append(names, c.Name+"="+c.Value)
		}
		fmt.Println(s, names)
	}
	show("http://www.example.com/path/x")
	show("http://www.example.com/")
	show("http://sub.example.com/")
	show("https://www.example.com/path/")
	show("http://other.org/")
	show("http://www.bücher.example/")

	count := 0
	ts := httptest.NewServer(http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {
		count++
		c, err := r.Cookie("session")
		if err != nil {
			http.SetCookie(w, &http.Cookie{Name: "session", Value: fmt.Sprint("s", count)})
			io.WriteString(w, "new session")
			return
		}
		io.WriteString(w, "welcome back "+c.Value)
	}))
	defer ts.Close()
	client := &http.Client{Jar: jar}
	for i := 0; i < 2; i++ {
		resp, err := client.Get(ts.URL)
		if err != nil {
			fmt.Println(err)
			return
		}
		b, _ := io.ReadAll(resp.Body)
		resp.Body.Close()
		fmt.Println(string(b))
	}
}
