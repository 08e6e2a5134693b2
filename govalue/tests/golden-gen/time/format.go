// Prints times formatted with every layout element and constant, in several zones.
package main

import (
	"fmt"
	"time"
)

func main() {
	zones := []string{"UTC", "America/New_York", "Europe/Berlin", "Asia/Shanghai", "Australia/Lord_Howe",
		"Asia/Kolkata", "America/St_Johns", "Asia/Kathmandu", "Africa/Monrovia", "fixed::3723",
		"fixed:XYZ:-19800", "fixed:ABC:-45296", "fixed:GMT+1:3600"}
	instants := []struct {
		sec  int64
		nsec int64
	}{
		{1257894000, 0},          // 2009-11-10 23:00:00 UTC
		{1709164800, 123456789},  // 2024-02-29
		{1704067199, 999999999},  // 2023-12-31 23:59:59.999999999
		{1719835200, 120000000},  // 2024-07-01 12:00
		{0, 1},                   // 1970
		{-1, 500000000},          // 1969-12-31 23:59:59.5
		{-62135596800, 0},        // year 1, the zero time
		{-62167219200, 0},        // year 0
		{-62198755200, 7},        // year -1
		{-65000000000, 0},        // year -90
		{253402300800, 0},        // year 10000
		{-59042217600, 0},        // year 99
		{63000000, 10},           // 1971-12-31 (Monrovia's odd offset)
		{1710054000, 0},          // 2024-03-10 07:00 UTC, just after New York's spring change
		{4102444800, 50},         // 2100-01-01, beyond the zone tables
		{1712000000, 4000},       // early April, day of year under 100
		{1704153600, 0},          // 2024-01-02, day of year 2
	}
	layouts := []string{
		time.Layout, time.ANSIC, time.UnixDate, time.RubyDate, time.RFC822, time.RFC822Z, time.RFC850,
		time.RFC1123, time.RFC1123Z, time.RFC3339, time.RFC3339Nano, time.Kitchen, time.Stamp,
		time.StampMilli, time.StampMicro, time.StampNano, "2006-01-02 15:04:05", "2006-01-02", "15:04:05",
		"2006 06 01 1 Jan January 02 2 _2 15 03 3 04 4 05 5 PM pm MST",
		"Z0700|Z07:00|-0700|-07:00|-07|Z07|Z070000|Z07:00:00|-070000|-07:00:00",
		".000|.999|,000|,999|.0|.9|.000000000|.999999999|.0000000000|.99999999999|,9",
		"002 __2 Monday Mon", "Janx Jane Mondays Mon. Monx _2006 2006_2 123 .00x .001 PMpm MSTMST",
		"Tuesday 2006-01-02T15:04:05.000Z07:00 literal text: hello", "", "0102", "05.999", "3:04:05.9pm",
		"2006-002", "__2|002", "Jan_2", "_20", "__", "-07-07:00", "Z", "2006-1-2 3:4:5", "Month Monday Mo",
		"06/01/02", "15h04m05s", "01/02/06 03PM",
	}
	// Zone-only layouts for the zones beyond the first few keep the file small.
	zoneLayouts := []string{time.RFC3339Nano, time.UnixDate,
		"Z0700|Z07:00|-0700|-07:00|-07|Z07|Z070000|Z07:00:00|-070000|-07:00:00", "MST 2006-01-02 15:04:05"}
	for i, key := range zones {
		loc := location(key)
		use := layouts
		if i >= 4 {
			use = zoneLayouts
		}
		for _, in := range instants {
			t := time.Unix(in.sec, in.nsec).In(loc)
			for _, layout := range use {
				fmt.Printf("format\t%s\t%d\t%d\t%s\t%s\n", key, in.sec, in.nsec, layout, t.Format(layout))
			}
			fmt.Printf("string\t%s\t%d\t%d\t%s\n", key, in.sec, in.nsec, t.String())
		}
	}
	// Month and weekday names, with values outside their range.
	for m := -1; m <= 13; m++ {
		fmt.Printf("month\t%d\t%s\n", m, time.Month(m).String())
	}
	for d := -1; d <= 7; d++ {
		fmt.Printf("weekday\t%d\t%s\n", d, time.Weekday(d).String())
	}
}
