package main

type T struct{ a, b, c int }

// Ten senders and ten receivers hand a million values over one unbuffered channel.
func main() {
	c := make(chan interface{})
	done := make(chan int)
	for i := 0; i < 10; i++ {
		go func() {
			for j := 0; j < 100000; j++ {
				c <- &T{a: j}
			}
			done <- 0
		}()
		go func() {
			sum := 0
			for j := 0; j < 100000; j++ {
				sum += (<-c).(*T).a
			}
			done <- sum
		}()
	}
	total := 0
	for i := 0; i < 20; i++ {
		total += <-done
	}
	println(total)
}
