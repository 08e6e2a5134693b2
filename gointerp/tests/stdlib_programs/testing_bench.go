package main

import (
	"errors"
	"flag"
	"fmt"
	"os"
	"strings"
	"testing"
)

func fib(n int) int {
	if n < 2 {
		return n
	}
	return fib(n-1) + fib(n-2)
}

func main() {
	// A fixed number of rounds keeps the run short.
	testing.Init()
	flag.Set("test.benchtime", "200x")
	r := testing.Benchmark(func(b *testing.B) {
		b.ReportAllocs()
		for i := 0; i < b.N; i++ {
			fib(10)
		}
	})
	fmt.Println(r.N > 0, r.T > 0, r.NsPerOp() > 0, strings.Contains(r.String(), "ns/op"), strings.Contains(r.MemString(), "allocs/op"))
	r = testing.Benchmark(func(b *testing.B) {
		b.SetBytes(1024)
		b.ResetTimer()
		for i := 0; i < b.N; i++ {
			_ = strings.Repeat("x", 1024)
		}
		b.StopTimer()
		b.ReportMetric(42, "widgets/op")
	})
	fmt.Println(r.Bytes, r.Extra["widgets/op"], strings.Contains(r.String(), "MB/s"), strings.Contains(r.String(), "42.00 widgets/op"))
	n := testing.AllocsPerRun(50, func() { _ = fmt.Sprint(12345) })
	fmt.Println(n >= 0)
	fmt.Println(testing.CoverMode() == "", testing.Coverage())

	// Tests run by the script itself: output as go test prints it, times aside.
	tests := []testing.InternalTest{
		{Name: "TestAdd", F: func(t *testing.T) {
			if 1+1 != 2 {
				t.Fatal("math is broken")
			}
			t.Run("sub", func(t *testing.T) { t.Log("inside a subtest") })
		}},
		{Name: "TestFails", F: func(t *testing.T) {
			t.Errorf("got %d, want %d", 1, 2)
			t.Helper()
		}},
		{Name: "TestSkipped", F: func(t *testing.T) { t.Skip("not today") }},
		{Name: "TestOther", F: func(t *testing.T) { t.Fatal("not selected") }},
	}
	match := func(pat, str string) (bool, error) { return strings.HasPrefix(str, "TestA") || strings.HasPrefix(str, "TestF") || strings.HasPrefix(str, "TestS"), nil }
	flag.Set("test.v", "true")
	flag.Set("test.paniconexit0", "false")
	flag.Set("test.run", "Test[AFS]")
	flag.Parse()
	fmt.Println("short:", testing.Short(), "verbose:", testing.Verbose())
	// Durations vary: hide them.
	stdout := os.Stdout
	rd, wr, _ := os.Pipe()
	os.Stdout = wr
	ok := testing.RunTests(match, tests)
	wr.Close()
	os.Stdout = stdout
	buf := make([]byte, 1<<16)
	k, _ := rd.Read(buf)
	out := string(buf[:k])
	for _, line := range strings.Split(strings.TrimSpace(out), "\n") {
		if i := strings.Index(line, " ("); i >= 0 && strings.HasSuffix(line, "s)") {
			line = line[:i]
		}
		fmt.Println(line)
	}
	fmt.Println("ok:", ok)
	_ = errors.New
}
