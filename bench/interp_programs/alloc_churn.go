package main

// Each call allocates and drops 32 kilobyte arrays on the way down and up:
// a working set that crosses the allocator's default trim threshold.
func usestack(d int) byte {
	if d == 0 {
		return 0
	}
	var b [1024]byte
	b[d] = byte(d)
	usestack(d - 1)
	return b[d]
}

func main() {
	n := 0
	for j := 0; j < 100000; j++ {
		n += int(usestack(32))
	}
	println(n)
}
