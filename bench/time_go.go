// Go's own time package on the same work as bench/time.cpp, for comparison.
//
// Run: GO111MODULE=off go run bench/time_go.go
package main

import (
	"fmt"
	"testing"
	"time"
)

var sinkString string
var sinkTime time.Time

func report(name string, f func(b *testing.B)) {
	r := testing.Benchmark(f)
	fmt.Printf("%-24s %8.1f ns/op\n", "go/"+name, float64(r.T.Nanoseconds())/float64(r.N))
}

func main() {
	ny, _ := time.LoadLocation("America/New_York")
	t := time.Date(2024, 7, 4, 15, 4, 5, 123456789, ny)
	report("FormatRFC3339Nano", func(b *testing.B) {
		buf := make([]byte, 0, 64)
		for i := 0; i < b.N; i++ {
			buf = t.AppendFormat(buf[:0], time.RFC3339Nano)
		}
	})
	report("TimeString", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sinkString = t.String()
		}
	})
	report("ParseRFC3339", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sinkTime, _ = time.Parse(time.RFC3339, "2024-07-04T15:04:05.123456789-04:00")
		}
	})
	report("ParseDateOnly", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sinkTime, _ = time.Parse("2006-01-02", "2024-07-04")
		}
	})
	for _, years := range []int{0, 100} {
		report(fmt.Sprintf("DateInZone/%d", years), func(b *testing.B) {
			for i := 0; i < b.N; i++ {
				sinkTime = time.Date(2024+years, 3, 1+i%28, 12, 0, 0, 0, ny)
			}
		})
	}
	report("Fields", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			y, _, _ := t.Date()
			_, w := t.ISOWeek()
			h, _, _ := t.Clock()
			sinkString = string(rune(y + w + h))
		}
	})
	d := 3723*time.Second + 500*time.Millisecond
	report("DurationString", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sinkString = d.String()
		}
	})
	report("ParseDuration", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			d, _ = time.ParseDuration("1h2m3.5s")
		}
	})
	report("Now", func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sinkTime = time.Now()
		}
	})
}
