package main

import "fmt"

type word string

// Counted loops that close on the length of a slice or string re-read it every time round.
func countedOnLengths() {
	s := []int{1, 2, 3}
	total := 0
	for i := 0; i < len(s); i++ {
		total += s[i]
		if i == 1 && len(s) < 6 {
			s = append(s, 10*len(s))
		}
		if len(s) == 5 {
			s = s[:4]
		}
	}
	fmt.Println("slice", total, len(s))

	str := "abc"
	seen := ""
	for i := 0; i < len(str); i++ {
		seen += string(str[i])
		if str[i] == 'b' {
			str = str + "xy"
		}
		if i == 0 {
			continue
		}
	}
	fmt.Println("string", seen)

	var none []string
	n := 0
	for i := 0; i < len(none); i++ {
		n++
	}
	var empty string
	for i := 0; i < len(empty); i++ {
		n++
	}
	fmt.Println("empty", n)
}

// Equality jumps on unsigned values of every width, constants at the edges.
func unsignedEquality() {
	bs := []byte{0, 'c', 255}
	for _, b := range bs {
		if b == 'c' {
			fmt.Println("byte c")
		}
		if b != 255 {
			fmt.Println("byte not 255:", b)
		}
	}
	var u16 uint16 = 65535
	u16++
	if u16 == 0 {
		fmt.Println("uint16 wrapped")
	}
	var u32 uint32 = 1 << 31
	if u32 == 2147483648 {
		fmt.Println("uint32 high bit")
	}
	var u64 uint64 = 1<<64 - 1
	if u64 == 18446744073709551615 {
		fmt.Println("uint64 max")
	}
	if u64 != 1<<63 {
		fmt.Println("uint64 not 1<<63")
	}
	var x, y uint8 = 200, 200
	if x == y {
		fmt.Println("uint8 registers equal")
	}
}

// Bytes at constant indexes, in range and out of it.
func constantIndexes() {
	s := "hello"
	fmt.Println(s[0], s[4])
	defer func() { fmt.Println("recovered:", recover()) }()
	t := s[:2]
	fmt.Println(t[1])
	fmt.Println(t[2])
}

// Strings read out of a slice and only looked at in the rest of their block.
func borrowedReads() {
	words := []string{"cat", "dog", "cow", "", "cab"}
	n, bytes := 0, 0
	for i := 0; i < len(words); i++ {
		w := words[i]
		if len(w) == 0 {
			continue
		}
		if w[0] == 'c' {
			n++
		}
		for j := 0; j < len(w); j++ {
			bytes += int(w[j])
		}
		for _, r := range w {
			if r == 'o' {
				n += 10
			}
		}
		if w == "cab" && n > 0 {
			break
		}
	}
	fmt.Println("counted", n, bytes)

	initials := 0
	for i := 0; i < 3; i++ {
		w := words[i]
		c := w[0]
		initials += int(c)
	}
	// A loop whose first instruction reads the byte of the string read just before it.
	k := 0
	{
		w := words[1]
		for {
			if w[0] != 'd' || k >= 3 {
				break
			}
			k++
		}
	}
	fmt.Println("initials", initials, k)

	// The element is replaced after the read: the variable keeps the old string.
	ws := []word{"alpha", "beta"}
	for i := range ws {
		w := ws[i]
		ws[i] = word(fmt.Sprint(w, "!"))
		fmt.Println(w, ws[i])
	}
	// The element is overwritten with a constant in the same block.
	cs := []string{"alpha", "beta"}
	kept := 0
	for i := 0; i < len(cs); i++ {
		w := cs[i]
		cs[i] = "z"
		if w[0] != 'z' && len(w) > 3 {
			kept++
		}
	}
	fmt.Println("kept", kept, cs)
	// The slice variable is reassigned after the read.
	list := []string{"one", "two"}
	for i := 0; i < 2; i++ {
		w := list[i]
		list = []string{"x", "y"}
		fmt.Println(w, list[i])
	}
	// Slices of slices.
	grid := [][]int{{1, 2}, {3, 4, 5}}
	sum := 0
	for i := 0; i < len(grid); i++ {
		row := grid[i]
		for j := 0; j < len(row); j++ {
			sum += row[j] * (i + 1)
		}
	}
	fmt.Println("grid", sum)
}

// A read out of range inside the rest of the block panics; the frame unwinds cleanly.
func borrowedPanics(words []string) (n int) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Println("recovered:", r, n)
		}
	}()
	for i := 0; i < len(words); i++ {
		w := words[i]
		n += int(w[2])
	}
	return n
}

// Reads while other goroutines run (and may write other elements under a lock).
func readsBesideGoroutines() {
	words := make([]string, 64)
	for i := range words {
		words[i] = fmt.Sprint("w", i%10)
	}
	done := make(chan int)
	other := make([]string, 64)
	go func() {
		for k := 0; k < 200; k++ {
			for i := range other {
				other[i] = fmt.Sprint(k, i)
			}
		}
		done <- 1
	}()
	n := 0
	for k := 0; k < 200; k++ {
		for i := 0; i < len(words); i++ {
			w := words[i]
			if w[1] == '3' {
				n++
			}
		}
	}
	<-done
	fmt.Println("beside goroutines", n, other[5])
}

func main() {
	countedOnLengths()
	unsignedEquality()
	func() { constantIndexes() }()
	borrowedReads()
	fmt.Println(borrowedPanics([]string{"abc", "xyz", "no"}))
	readsBesideGoroutines()
}
