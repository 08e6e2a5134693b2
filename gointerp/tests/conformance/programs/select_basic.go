package main

func main() {
	a := make(chan int)
	b := make(chan string, 1)
	select {
	case v := <-a:
		println("a", v)
	default:
		println("default")
	}
	b <- "hi"
	select {
	case v := <-a:
		println("a", v)
	case s := <-b:
		println("b", s)
	}
	quit := make(chan struct{})
	go func() {
		for i := 0; i < 3; i++ {
			a <- i
		}
		close(quit)
	}()
	n := 0
	for {
		select {
		case v := <-a:
			n += v
			continue
		case <-quit:
		}
		break
	}
	println("sum", n)
}
