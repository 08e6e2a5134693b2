package main

func order() {
	for i := 0; i < 3; i++ {
		defer println("deferred", i)
	}
	println("body")
}

func safeDiv(a, b int) (q int, err string) {
	defer func() {
		if r := recover(); r != nil {
			err = "recovered"
			q = -1
		}
	}()
	return a / b, ""
}

func nested() (s string) {
	defer func() {
		r := recover()
		s = r.(string)
	}()
	defer func() {
		panic("second")
	}()
	panic("first")
}

func main() {
	order()
	println(safeDiv(7, 2))
	println(safeDiv(7, 0))
	println(nested())
	println(recover() == nil)
}
