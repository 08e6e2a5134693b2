package main

import "os"

func main() {
	println("leaving")
	defer println("not printed")
	os.Exit(3)
}
