package main

import "fmt"

type Name string

func kind(s string) string {
	switch s {
	case "a", "b":
		return "ab"
	case "":
		return "empty"
	case "long string constant here":
		return "long"
	}
	return "other"
}

func main() {
	var x interface{} = "fox"
	s := "fox"
	var n Name = "bob"
	fmt.Println("fox" == s, s == "fox", s != "dog", s < "g", "a" >= s, x == "fox", "fox" == x)
	fmt.Println(n == "bob", "bob" != n, kind("a"), kind(""), kind("long string constant here"), kind("zz"))
	const c = "fo" + "x"
	fmt.Println(s == c, c == s)
	keep := []string{}
	for _, w := range []string{"x", "fox", "y"} {
		if w == "fox" {
			keep = append(keep, w)
		}
	}
	fmt.Println(keep)
}
