package main

type MyErr struct{ code int }

func (e MyErr) Error() string { return "my error" }

func main() {
	defer println("deferred runs")
	var err error = MyErr{3}
	panic(err)
}
