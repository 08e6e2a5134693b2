package main

import (
	"fmt"
	"time"
)

func main() {
	t := time.Date(2023, time.March, 15, 14, 30, 45, 123456789, time.FixedZone("UTC", 0))
	fmt.Println(t)
	fmt.Println(t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second(), t.Nanosecond(), t.Weekday(), t.YearDay())
	fmt.Println(t.Format(time.RFC3339), t.Format("2006-01-02 15:04:05.000"), t.Format(time.Kitchen), t.Format("Mon Jan 2"))
	u := t.Add(36*time.Hour + 90*time.Second)
	fmt.Println(u, u.Sub(t), u.After(t), u.Before(t), t.Equal(t))
	fmt.Println(t.AddDate(0, 1, 20).Format("2006-01-02"), t.Truncate(time.Hour).Format("15:04:05"))
	d := 90*time.Minute + 30*time.Second
	fmt.Println(d, d.Hours(), d.Minutes(), d.Seconds(), time.Duration(1500)*time.Microsecond, d.Round(time.Hour), d.Truncate(time.Hour))
	p, err := time.Parse("2006-01-02 15:04", "2024-02-29 08:15")
	fmt.Println(p, err, p.Unix())
	_, err = time.Parse("2006-01-02", "2024-13-01")
	fmt.Println(err)
	pd, err := time.ParseDuration("1h15m30.5s")
	fmt.Println(pd, err, pd.Seconds())
	_, err = time.ParseDuration("abc")
	fmt.Println(err)
	fz := time.FixedZone("EST", -5*3600)
	fmt.Println(t.In(fz), t.In(fz).Location(), time.Unix(1700000000, 0).UTC())
	y, m, dd := t.Date()
	fmt.Println(y, m, dd, time.Month(13), time.Saturday)
	start := time.Now()
	time.Sleep(20 * time.Millisecond)
	el := time.Since(start)
	fmt.Println(el >= 20*time.Millisecond, el < 2*time.Second)
	select {
	case <-time.After(10 * time.Millisecond):
		fmt.Println("timer fired")
	}
	var zero time.Time
	fmt.Println(zero.IsZero(), t.IsZero(), zero)
}
