package main

func closer(ch chan int) (n int) {
	defer close(ch)
	for i := 0; i < 3; i++ {
		ch <- i
		n++
	}
	return
}

func printer() {
	x := 1
	defer println("deferred x =", x)
	x = 2
	defer func() { println("closure x =", x) }()
	x = 3
}

func recoverer() (err string) {
	defer func() {
		if r := recover(); r != nil {
			err = r.(error).Error()
		}
	}()
	var m map[string]int
	m["a"] = 1
	return "none"
}

func main() {
	ch := make(chan int, 5)
	println(closer(ch))
	for v := range ch {
		print(v, " ")
	}
	println()
	printer()
	println(recoverer())
	func() {
		defer func() {
			e := recover().(error)
			println(e.Error())
		}()
		var a []int
		i := 4
		_ = a[i:2]
	}()
	func() {
		defer func() { println(recover().(error).Error()) }()
		var x interface{} = "s"
		_ = x.(int)
	}()
}
