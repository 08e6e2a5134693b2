package main

type T struct{ a, b, c int }

const perGoroutine = 100000

func send(c chan interface{}, done chan int) {
	for j := 0; j < perGoroutine; j++ {
		t := new(T)
		t.a = j
		c <- t
	}
	done <- 0
}

func receive(c chan interface{}, done chan int) {
	sum := 0
	for j := 0; j < perGoroutine; j++ {
		sum += (<-c).(*T).a
	}
	done <- sum
}

// Ten senders and ten receivers hand a million values over one unbuffered channel.
func main() {
	c := make(chan interface{})
	done := make(chan int)
	for i := 0; i < 10; i++ {
		go send(c, done)
		go receive(c, done)
	}
	total := 0
	for i := 0; i < 20; i++ {
		total += <-done
	}
	println(total)
}
