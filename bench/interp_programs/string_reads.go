package main

// Reads strings out of a slice: each read copies a reference to shared text.
func main() {
	words := make([]string, 1000)
	for i := range words {
		words[i] = string(rune('a'+i%26)) + string(rune('a'+i%7))
	}
	n := 0
	for k := 0; k < 200000; k++ {
		for i := 0; i < len(words); i++ {
			w := words[i]
			if w[0] == 'c' {
				n++
			}
		}
	}
	println(n)
}
