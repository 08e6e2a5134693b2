package main

import (
	"errors"
	"fmt"
	"sync"
)

type celsius float64

func (c celsius) String() string { return fmt.Sprintf("%.1fC", float64(c)) }

type plain int

type point struct{ x, y int }

func main() {
	fmt.Println()
	fmt.Print()
	fmt.Println(fmt.Sprint(), fmt.Sprintln() == "\n", fmt.Sprintf("none"))
	var nothing interface{}
	fmt.Println(nothing, nil, true, 'x', 3.5, uint8(7), "s", plain(4), celsius(21.5))
	fmt.Print("a", "b", 1, 2, "c", 3.0, "\n")
	fmt.Printf("%d %s %v %q %x %v %T\n", 42, "str", celsius(-3), "q", 255, errors.New("boom"), plain(1))
	args := []interface{}{"user", 1, celsius(2), point{3, 4}, &point{5, 6}, []int{7}}
	fmt.Println(args...)
	fmt.Println(fmt.Sprint(args...), fmt.Sprintf("%v|%v|%v", args[:3]...))
	many := make([]interface{}, 40)
	for i := range many {
		many[i] = i * i
	}
	fmt.Println(fmt.Sprint(many...))

	// Printing while goroutines run and write slices of their own.
	var wg sync.WaitGroup
	out := make([]string, 4)
	for g := 0; g < 4; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			vals := []interface{}{g, "x", 1.5}
			s := ""
			for i := 0; i < 200; i++ {
				vals[0] = i
				s = fmt.Sprint(vals...) + fmt.Sprintf("/%d/%s", g, "y")
			}
			out[g] = s
		}(g)
	}
	wg.Wait()
	fmt.Println(out)
}
