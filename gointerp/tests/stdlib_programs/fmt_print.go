package main

import (
	"errors"
	"fmt"
)

type point struct {
	X, Y int
}

type celsius float64

func (c celsius) String() string { return fmt.Sprintf("%.1f°C", float64(c)) }

func main() {
	fmt.Println("a", 1, 2.5, true, nil, 'x', []int{1, 2}, map[string]int{"b": 2, "a": 1})
	fmt.Print("x", 1, 2, "y", "\n")
	fmt.Printf("%d|%5d|%-5d|%05d|%x|%X|%o|%b\n", 42, 42, 42, 42, 255, 255, 8, 5)
	fmt.Printf("%f|%.2f|%8.3f|%e|%g|%g\n", 3.14159, 3.14159, 3.14159, 1234.5678, 0.000012, 1e21)
	fmt.Printf("%s|%q|%v|%+v|%#v|%T\n", "hi", "hi", point{1, 2}, point{1, 2}, point{1, 2}, point{})
	fmt.Printf("%v|%s|%d\n", celsius(21.5), celsius(-3), []string{"a"})
	fmt.Printf("%t|%c|%U|%p\n", false, 'é', 'é', nil)
	fmt.Printf("%6.2f%%\n", 12.3456)
	fmt.Printf("%!|%d\n", "extra")
	s := fmt.Sprintf("%03d-%s", 7, "x")
	fmt.Println(s, len(s))
	fmt.Println(fmt.Sprint("a", "b", 1, 2, "c"), fmt.Sprintln("end"))
	err := fmt.Errorf("wrap: %w", errors.New("inner"))
	fmt.Println(err, errors.Unwrap(err))
	n, err := fmt.Printf("%s\n", "count")
	fmt.Println(n, err)
	b := fmt.Appendf([]byte("pre:"), "%d", 9)
	fmt.Println(string(b))
	var x, y int
	var w string
	c, err := fmt.Sscanf("10-20 go", "%d-%d %s", &x, &y, &w)
	fmt.Println(c, err, x, y, w)
	var f float64
	c, err = fmt.Sscan("3.5 7", &f, &x)
	fmt.Println(c, err, f, x)
}
