// Prints Date normalisation, AddDate, calendar fields, ISO weeks, Unix conversions,
// Truncate/Round, Sub and comparisons.
package main

import (
	"fmt"
	"math"
	"time"
)

const stamp = "2006-01-02T15:04:05.999999999Z07:00 MST"

func main() {
	// Date with fields out of range, in UTC and New York.
	dates := [][7]int{
		{2024, 1, 1, 0, 0, 0, 0}, {2024, 10, 32, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},
		{2024, -1, 1, 0, 0, 0, 0}, {2024, 2, 30, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {2024, 3, 0, 0, 0, 0, 0},
		{2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, -1, 0, 0, 0}, {2024, 1, 1, 0, -1, 0, 0}, {2024, 1, 1, 0, 0, -1, 0},
		{2024, 1, 1, 0, 0, 0, -1}, {2024, 1, 1, 0, 0, 0, 1000000000}, {2024, 1, 1, 0, 0, 0, -1000000001},
		{2024, 1, 1, 0, 0, 86400 * 366, 0}, {2024, 1, 1, 0, 0, 0, 86400000000000}, {2024, 25, -40, 49, -61, 3601, 0},
		{0, 1, 1, 0, 0, 0, 0}, {-1, 12, 31, 23, 59, 59, 999999999}, {1, 1, 1, 0, 0, 0, 0}, {1600, 2, 29, 0, 0, 0, 0},
		{1900, 2, 29, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 0}, {2100, 2, 29, 0, 0, 0, 0}, {-400, 2, 29, 12, 0, 0, 0},
		{10000, 1, 1, 0, 0, 0, 0}, {292277026596, 12, 4, 15, 30, 7, 0}, {-292277022399, 1, 1, 0, 0, 0, 0},
		{2024, 1, 1, 0, 0, 0, math.MaxInt32}, {2024, 1, 1, 0, 0, 0, math.MinInt32}, {1970, 1, 1, 0, 0, 0, 0},
	}
	for _, key := range []string{"UTC", "America/New_York"} {
		loc := location(key)
		for _, d := range dates {
			t := time.Date(d[0], time.Month(d[1]), d[2], d[3], d[4], d[5], d[6], loc)
			fmt.Printf("date\t%s\t%d %d %d %d %d %d %d\t%d\t%d\t%s\n", key, d[0], d[1], d[2], d[3], d[4], d[5], d[6],
				t.Unix(), t.Nanosecond(), t.Format(stamp))
		}
	}
	// AddDate normalises like Date: January 31 plus one month is March 2 or 3.
	bases := []time.Time{time.Date(2024, 1, 31, 10, 30, 0, 5, time.UTC), time.Date(2024, 2, 29, 0, 0, 0, 0, time.UTC),
		time.Date(2023, 12, 31, 23, 59, 59, 0, location("America/New_York")),
		time.Date(2024, 3, 9, 2, 30, 0, 0, location("America/New_York"))}
	adds := [][3]int{{0, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 12, 0},
		{0, 13, 0}, {0, -13, 0}, {4, 0, 0}, {0, 0, 366}, {0, 0, -366}, {-2024, 0, 0}, {1, 1, 1}, {0, 1, -1}, {100, 0, 0}}
	for i, b := range bases {
		for _, a := range adds {
			t := b.AddDate(a[0], a[1], a[2])
			fmt.Printf("adddate\t%d\t%d %d %d\t%d\t%s\n", i, a[0], a[1], a[2], t.Unix(), t.Format(stamp))
		}
	}
	// Calendar fields and ISO weeks around new year.
	years := []int{-1, 0, 1, 1899, 1900, 1969, 1970, 1999, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008,
		2009, 2010, 2015, 2020, 2021, 2026, 2027, 2100, 9999}
	for _, y := range years {
		for _, md := range [][2]int{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 29}, {3, 1}, {6, 30}, {12, 28},
			{12, 29}, {12, 30}, {12, 31}} {
			t := time.Date(y, time.Month(md[0]), md[1], 13, 14, 15, 16, time.UTC)
			iy, iw := t.ISOWeek()
			h, mi, s := t.Clock()
			yy, mm, dd := t.Date()
			fmt.Printf("fields\t%d\t%d\t%d %d %d\t%d %d %d\t%d\t%d\t%s\t%d\t%d\t%d %d %d\n", t.Unix(), t.Nanosecond(),
				yy, mm, dd, t.Year(), t.Month(), t.Day(), t.YearDay(), int(t.Weekday()), t.Weekday(), iy, iw, h, mi, s)
		}
	}
	// Unix conversions with nanoseconds out of range and negative times.
	unix := [][2]int64{{0, 0}, {0, -1}, {0, 1000000000}, {0, -1000000000}, {0, -1000000001}, {1, 2500000000},
		{-1, -1}, {1700000000, 999999999}, {-62135596800, 0}, {-62135596801, 999999999}, {253402300799, 1},
		{0, math.MaxInt64}, {0, math.MinInt64}, {9223372036, 854775807}, {-9223372037, 145224192}}
	for _, u := range unix {
		t := time.Unix(u[0], u[1]).UTC()
		fmt.Printf("unix\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", u[0], u[1], t.Unix(), t.Nanosecond(), t.UnixMilli(),
			t.UnixMicro(), t.UnixNano(), t.Format(stamp))
	}
	for _, v := range []int64{0, 1, -1, 999, -999, 1001, -1001, 1700000000123, -1700000000123, math.MaxInt64, math.MinInt64} {
		m := time.UnixMilli(v).UTC()
		u := time.UnixMicro(v).UTC()
		fmt.Printf("unixmilli\t%d\t%d\t%d\t%d\t%d\n", v, m.Unix(), m.Nanosecond(), u.Unix(), u.Nanosecond())
	}
	// Truncate and Round, including times before year 1 and durations that do not divide a second.
	times := []time.Time{time.Date(2024, 7, 4, 15, 4, 5, 123456789, time.UTC), time.Date(2024, 7, 4, 11, 59, 59, 999999999, time.UTC),
		time.Date(1, 1, 1, 0, 0, 0, 0, time.UTC), time.Date(0, 12, 31, 23, 59, 59, 500000000, time.UTC),
		time.Date(-5, 6, 15, 12, 30, 30, 250000000, time.UTC), time.Date(1969, 12, 31, 23, 59, 59, 999999999, time.UTC),
		time.Date(2024, 7, 4, 15, 4, 5, 123456789, location("Asia/Kolkata")), time.Date(9999, 12, 31, 23, 59, 59, 999999999, time.UTC)}
	durs := []time.Duration{0, -1, 1, time.Microsecond, time.Millisecond, time.Second, time.Minute, time.Hour, 24 * time.Hour,
		7, 3 * time.Second, 1500 * time.Millisecond, 90 * time.Minute, 7 * 24 * time.Hour, 333333333, 2 * time.Nanosecond,
		time.Duration(math.MaxInt64), 1<<62 + 12345}
	for i, t := range times {
		for _, d := range durs {
			fmt.Printf("round\t%d\t%d\t%s\t%s\n", i, int64(d), t.Truncate(d).Format(stamp), t.Round(d).Format(stamp))
		}
	}
	// Sub saturates; comparisons.
	pairs := [][2]time.Time{
		{times[0], times[1]}, {times[1], times[0]}, {times[0], times[0]}, {times[0], times[6]}, {times[7], times[2]},
		{times[2], times[7]}, {time.Unix(1<<62, 0), time.Unix(-1<<62, 0)}, {time.Unix(-1<<62, 0), time.Unix(1<<62, 0)},
		{time.Unix(0, 0), time.Unix(-9223372036, -854775808)}, {time.Unix(0, 0), time.Unix(-9223372036, -854775809)},
		{time.Unix(9223372036, 854775807), time.Unix(0, 0)}, {time.Unix(9223372036, 854775808), time.Unix(0, 0)},
	}
	for i, p := range pairs {
		a, b := p[0], p[1]
		fmt.Printf("sub\t%d\t%d\t%d\t%d\t%d\t%d\t%t\t%t\t%t\n", i, a.Unix(), a.Nanosecond(), b.Unix(), b.Nanosecond(),
			int64(a.Sub(b)), a.Before(b), a.After(b), a.Equal(b))
	}
}
