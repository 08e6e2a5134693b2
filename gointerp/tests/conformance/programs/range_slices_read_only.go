package main

import "fmt"

// Range loops over slices whose bodies only read the element.

type point struct{ x, y int }

func words(n int) []string {
	out := make([]string, n)
	for i := range out {
		out[i] = fmt.Sprint(string(rune('a'+i%26)), i)
	}
	return out
}

func countC(ws []string) (n, at int) {
	for i, w := range ws {
		if w[0] == 'c' {
			n++
			at += i
		}
	}
	return n, at
}

func firstLong(ws []string) int {
	found := -1
	for i, w := range ws {
		if len(w) > 2 && w[0] == 'b' {
			found = i
			break
		}
	}
	return found
}

func skipping(ws []string) int {
	total := 0
	for _, w := range ws {
		if w[0] != 'a' {
			continue
		}
		total += len(w)
	}
	return total
}

func pairs(ws []string) int {
	n := 0
outer:
	for _, a := range ws {
		for _, b := range ws {
			if a[0] == b[0] && len(a) != len(b) {
				n++
				continue outer
			}
		}
	}
	return n
}

func sumPoints(ps []*point) (s int, err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("%v", r)
		}
	}()
	for _, p := range ps {
		s += p.x*10 + p.y
	}
	return s, nil
}

func lens(xs [][]int) int {
	n := 0
	for _, x := range xs {
		n += len(x) + cap(x)
		for _, v := range x {
			n += v
		}
	}
	return n
}

func main() {
	ws := words(200)
	fmt.Println(countC(ws))
	fmt.Println(countC(nil))
	fmt.Println(firstLong(ws), firstLong(ws[:1]), firstLong(words(30)[2:]))
	fmt.Println(skipping(ws), skipping(ws[1:26]))
	fmt.Println(pairs(words(60)))
	fmt.Println(sumPoints([]*point{{1, 2}, {3, 4}}))
	fmt.Println(sumPoints([]*point{{1, 2}, nil, {3, 4}}))
	fmt.Println(lens([][]int{{1, 2}, nil, make([]int, 1, 5)}))

	// Strings made by other goroutines.
	ch := make(chan string, 10)
	go func() {
		for i := 0; i < 50; i++ {
			ch <- fmt.Sprint("c", i)
		}
		close(ch)
	}()
	var theirs []string
	for s := range ch {
		theirs = append(theirs, s)
	}
	fmt.Println(countC(theirs))
	fmt.Println(countC(words(52)))
}
