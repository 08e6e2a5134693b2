package main

import (
	"bufio"
	"fmt"
	"strings"
)

func main() {
	r := strings.NewReader("10 20\nabc 1.5\n7\n")
	var a, b int
	n, err := fmt.Fscan(r, &a, &b)
	fmt.Println(n, err, a, b)
	var s string
	var f float64
	n, err = fmt.Fscanln(r, &s, &f)
	fmt.Println(n, err, s, f)
	n, err = fmt.Fscanf(r, "%s %f\n", &s, &f)
	fmt.Println(n, err, s, f)
	var c int
	n, err = fmt.Fscan(r, &c)
	fmt.Println(n, err, c)
	n, err = fmt.Fscan(r, &c)
	fmt.Println(n, err)
	var x, y int
	n, err = fmt.Sscan("5\n6", &x, &y)
	fmt.Println(n, err, x, y)
	n, err = fmt.Sscanln("5 6\n", &x, &y)
	fmt.Println(n, err, x, y)
	var word string
	n, err = fmt.Sscanf("id=42 name=bob", "id=%d name=%s", &x, &word)
	fmt.Println(n, err, x, word)
	n, err = fmt.Sscan("notanumber", &x)
	fmt.Println(n, err != nil)
	br := bufio.NewReader(strings.NewReader("line1\nline2"))
	l1, e1 := br.ReadString('\n')
	l2, e2 := br.ReadString('\n')
	fmt.Printf("%q %v %q %v\n", l1, e1, l2, e2)
	w := bufio.NewWriter(&strings.Builder{})
	fmt.Fprintf(w, "%05.1f", 3.14159)
	fmt.Println(w.Buffered(), w.Available() > 0)
	sc := bufio.NewScanner(strings.NewReader("one two  three\nfour"))
	sc.Split(bufio.ScanWords)
	cnt := 0
	for sc.Scan() {
		cnt++
		fmt.Print(sc.Text(), "|")
	}
	fmt.Println(cnt, sc.Err())
}
