package main

import "fmt"

// Loops over a slice of strings that test one byte of each element and go straight on to the
// next element on a match or on a mismatch.

func countFirstC(words []string) int {
	n := 0
	for i := 0; i < len(words); i++ {
		w := words[i]
		if w[0] == 'c' {
			n++
		}
	}
	return n
}

func countFirstNotA(words []string) int {
	n := 0
	for i := 0; i < len(words); i++ {
		w := words[i]
		if w[0] != 'a' {
			n++
		}
	}
	return n
}

// The element and its byte as the loop leaves them for the body.
func sumMatches(words []string) int {
	n := 0
	for i := 0; i < len(words); i++ {
		w := words[i]
		if w[0] == 'c' {
			n += len(w)*1000 + int(w[1])
		}
	}
	return n
}

func shortOne(words []string) (n int, err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("%v", r)
		}
	}()
	for i := 0; i < len(words); i++ {
		w := words[i]
		if w[3] == 'z' {
			n++
		}
	}
	return n, nil
}

func main() {
	words := make([]string, 0, 300)
	for i := 0; i < 300; i++ {
		words = append(words, string(rune('a'+i%26))+string(rune('a'+i%7))+string(rune('a'+i%5))+"zz")
	}
	fmt.Println(countFirstC(words), countFirstNotA(words), countFirstC(words[:0]), countFirstNotA(nil))
	fmt.Println(countFirstC(words[290:]), countFirstNotA(words[1:2]), countFirstNotA(words[:1]))
	fmt.Println(sumMatches(words), sumMatches(words[2:3]), sumMatches(words[3:]))

	// Strings made by another goroutine.
	ch := make(chan string)
	go func() {
		for i := 0; i < 100; i++ {
			ch <- fmt.Sprint("c", i%3, "zzz")
		}
		close(ch)
	}()
	var theirs []string
	for s := range ch {
		theirs = append(theirs, s)
	}
	fmt.Println(countFirstC(theirs), countFirstNotA(theirs), len(theirs))
	fmt.Println(sumMatches(theirs))

	// An element too short for the byte read panics as Go does, after the elements before it.
	mixed := []string{"abcz", "xyzz", "ab", "qqqz"}
	fmt.Println(shortOne(mixed))
	fmt.Println(shortOne([]string{"", "abcz"}))
	fmt.Println(shortOne(mixed[:2]))
}
