// Command time_go runs Go's own time package on the same work as bench/peer/time.cpp, a million
// calls per task (bench/time_compare.sh builds it with bench/peer/peer_task.go).
package main

import (
	"fmt"
	"strconv"
	"time"
)

const calls = 1000000

func repeat(once func(i int) string) task {
	return func(string) (func(), func() string) {
		var last string
		return func() {
			for i := 0; i < calls; i++ {
				last = once(i)
			}
		}, func() string { return last }
	}
}

func main() {
	ny, _ := time.LoadLocation("America/New_York")
	t := time.Date(2024, 7, 4, 15, 4, 5, 123456789, ny)
	dateInZone := func(years int) task {
		return repeat(func(i int) string {
			return strconv.FormatInt(time.Date(2024+years, 3, 1+i%28, 12, 0, 0, 0, ny).UnixNano(), 10)
		})
	}
	runTasks(map[string]task{
		"format_rfc3339nano": repeat(func(int) string {
			buf := make([]byte, 0, 64)
			return string(t.AppendFormat(buf, time.RFC3339Nano))
		}),
		"time_string": repeat(func(int) string { return t.String() }),
		"parse_rfc3339": repeat(func(int) string {
			p, _ := time.Parse(time.RFC3339, "2024-07-04T15:04:05.123456789-04:00")
			return strconv.FormatInt(p.UnixNano(), 10)
		}),
		"parse_date_only": repeat(func(int) string {
			p, _ := time.Parse("2006-01-02", "2024-07-04")
			return strconv.FormatInt(p.UnixNano(), 10)
		}),
		"date_in_zone_2024": dateInZone(0),
		"date_in_zone_2124": dateInZone(100),
		"fields": repeat(func(int) string {
			y, _, _ := t.Date()
			_, w := t.ISOWeek()
			h, _, _ := t.Clock()
			return fmt.Sprint(y, " ", w, " ", h)
		}),
		"duration_string": repeat(func(int) string { return (3723*time.Second + 500*time.Millisecond).String() }),
		"parse_duration": repeat(func(int) string {
			d, _ := time.ParseDuration("1h2m3.5s")
			return strconv.FormatInt(int64(d), 10)
		}),
		"now": repeat(func(int) string {
			if time.Now().UnixNano() > 0 {
				return "read"
			}
			return "none"
		}),
	})
}
