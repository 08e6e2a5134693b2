// Prints every zone span of several zones (daylight changes, half-hour and negative rules,
// far-future times from the zone files' footer rules), local-time construction around the
// changes, and LoadLocation errors.
package main

import (
	"fmt"
	"time"
)

const stamp = "2006-01-02 15:04:05 -0700 MST"

func bound(t time.Time) string {
	if t.IsZero() {
		return "-"
	}
	return fmt.Sprint(t.Unix())
}

func span(key string, t time.Time) {
	start, end := t.ZoneBounds()
	name, offset := t.Zone()
	fmt.Printf("zone\t%s\t%d\t%s\t%s\t%d\t%t\t%s\t%s\n", key, t.Unix(), t.Format(stamp), name, offset, t.IsDST(),
		bound(start), bound(end))
}

func main() {
	zones := []string{"UTC", "America/New_York", "Europe/Berlin", "Asia/Shanghai", "Australia/Lord_Howe",
		"Europe/London", "America/Sao_Paulo", "Pacific/Chatham", "Asia/Kolkata", "America/St_Johns",
		"Antarctica/Troll", "Pacific/Apia", "Etc/GMT+5", "Europe/Dublin", "America/Santiago", "America/Nuuk",
		"Africa/Casablanca", "Asia/Tehran"}
	from := time.Date(1965, 1, 1, 0, 0, 0, 0, time.UTC)
	to := time.Date(2040, 1, 1, 0, 0, 0, 0, time.UTC)
	for _, key := range zones {
		loc := location(key)
		// The first span, then every span from 1965 to 2040, walking the span ends; the bounds
		// printed with each span check its last second too.
		span(key, time.Date(1800, 1, 1, 0, 0, 0, 0, time.UTC).In(loc))
		for t := from.In(loc); t.Before(to); {
			span(key, t)
			_, end := t.ZoneBounds()
			if end.IsZero() {
				break
			}
			t = end
		}
		// Beyond the tables: the footer rule decides.
		for _, year := range []int{2050, 2100, 2237, 2400, 2999, 9999} {
			for _, month := range []time.Month{1, 4, 7, 10} {
				span(key, time.Date(year, month, 15, 12, 0, 0, 0, time.UTC).In(loc))
			}
		}
		// Wall clock readings around each change from 2020 to 2030, through Date.
		for t := time.Date(2020, 1, 1, 0, 0, 0, 0, loc); t.Year() < 2031; {
			_, end := t.ZoneBounds()
			if end.IsZero() || end.Year() >= 2031 {
				break
			}
			before := end.Add(-time.Second)
			for _, delta := range []int{-90, -30, 0, 30, 90} {
				y, m, d := before.Date()
				h, mi, s := before.Clock()
				u := time.Date(y, m, d, h, mi+delta, s+1, 0, loc)
				fmt.Printf("date\t%s\t%d %d %d %d %d %d\t%d\t%s\n", key, y, m, d, h, mi+delta, s+1, u.Unix(), u.Format(stamp))
			}
			t = end
		}
	}
	for _, name := range []string{"", "UTC", "Local", "Mars/Phobos", "../etc/passwd", "Europe/../UTC",
		"/etc/localtime", "\\x", "America", "zone.tab", "europe/berlin", "Europe/Berlin/"} {
		loc, err := time.LoadLocation(name)
		if err != nil {
			fmt.Printf("load\t%s\terr\t%s\n", name, err)
		} else {
			fmt.Printf("load\t%s\tok\t%s\n", name, loc)
		}
	}
}
