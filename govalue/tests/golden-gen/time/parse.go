// Prints the results and errors of Parse and ParseInLocation for layouts of every element.
// Run with TZ=UTC: the "parse" cases use Local only for texts without a zone offset.
package main

import (
	"fmt"
	"strings"
	"time"
)

type parseCase struct {
	mode   string // "parse" or a location key for ParseInLocation
	layout string
	value  string
}

func main() {
	var cases []parseCase
	add := func(mode, layout string, values ...string) {
		for _, v := range values {
			cases = append(cases, parseCase{mode, layout, v})
		}
	}
	ny := "America/New_York"
	// Layout constants read back what they write, in New York and as UTC.
	ref := time.Date(2024, 7, 4, 15, 4, 5, 123456789, location(ny))
	winter := time.Date(2023, 12, 25, 0, 30, 0, 1000, location(ny))
	for _, layout := range []string{time.Layout, time.ANSIC, time.UnixDate, time.RubyDate, time.RFC822,
		time.RFC822Z, time.RFC850, time.RFC1123, time.RFC1123Z, time.RFC3339, time.RFC3339Nano, time.Kitchen,
		time.Stamp, time.StampMilli, time.StampMicro, time.StampNano, "2006-01-02 15:04:05", "2006-01-02", "15:04:05"} {
		add(ny, layout, ref.Format(layout), winter.Format(layout), ref.UTC().Format(layout))
	}
	add("parse", "2006-01-02", "2024-02-29", "2023-02-29", "2024-13-01", "2024-00-10", "2024-1-02", "24-01-02",
		"x", "", "2024-01-02 extra", "2024-01-02T", "0000-01-01", "9999-12-31", "-001-01-01", "2024-02-30",
		"2024-04-31", "2024-01-32", "2024-01-00", "2024-01-02\xff", "2024年", "12x4-01-01", "+123-01-01")
	add("parse", "06-01-02", "69-01-02", "68-01-02", "00-01-01", "-1-01-01", "6-01-02", "x9-01-01")
	add("parse", "Jan 2 2006", "Jan 5 2024", "jan 5 2024", "JAN 5 2024", "Janx 5 2024", "Ja 5 2024",
		"Sep 31 2024", "Sept 1 2024")
	add("parse", "January 2, 2006", "February 29, 2024", "february 3, 2024", "Febr 3, 2024", "Jan 3, 2024")
	add("parse", "Mon Jan 2 2006", "Tue Jan 2 2024", "Sun Jan 2 2024", "Xyz Jan 2 2024", "tue Jan 2 2024")
	add("parse", "Monday, Jan 2 2006", "Friday, Mar 1 2024", "Fri, Mar 1 2024", "friday, Mar 1 2024")
	add("parse", "Jan _2 2006", "Jan  5 2024", "Jan 5 2024", "Jan 15 2024", "Jan   5 2024", "Jan 05 2024")
	add("parse", "2006 002", "2024 060", "2023 060", "2023 366", "2024 366", "2024 000", "2024 1", "2024 45",
		"2024 0601")
	add("parse", "2006 __2", "2024   1", "2024  60", "2024 366", "2024 7")
	add("parse", "2006-01-02 002", "2024-02-29 060", "2024-02-28 060", "2024-03-01 060", "2024-03-01 061")
	add("parse", "2006-01 002", "2024-03 061", "2024-02 061")
	add("parse", "15:04:05", "23:59:59", "24:00:00", "7:08:09", "07:60:00", "07:00:60", "07:00:59.123456789123",
		"07:00:59,5", "07:00:59.", "07:00:59.x", "7:8:9", "99:00:00", "07:5:00")
	add("parse", "3:04PM", "12:00AM", "12:00PM", "1:15pm", "13:00PM", "0:00AM", "11:59PM", "1:00XM", "1:00P")
	add("parse", "3:04pm", "1:15pm", "1:15PM", "12:30am")
	add("parse", "03:04:05 PM", "03:04:05 AM", "3:04:05 PM", "12:00:00 PM")
	add("parse", "15:04:05.000", "10:00:00.123", "10:00:00.12", "10:00:00.1234", "10:00:00,123", "10:00:00.-12",
		"10:00:00", "10:00:00:123")
	add("parse", "15:04:05.999", "10:00:00", "10:00:00.5", "10:00:00.123456789", "10:00:00.1234567891234",
		"10:00:00,25", "10:00:00.", "10:00:00.x")
	add("parse", "15:04:05,000000", "10:00:00,000001", "10:00:00.000001")
	add("parse", "2006-01-02T15:04:05Z07:00", "2024-07-01T10:00:00Z", "2024-07-01T10:00:00z",
		"2024-07-01T10:00:00.5Z", "2024-07-01T10:00:00+0530", "2024-07-01T10:00:00+05:3x",
		"2024-07-01T10:00:00 +05:30", "2024-07-01T10:00:00*05:30", "2024-07-01T10:00:00+05")
	add("parse", "2006-01-02 15:04 MST", "2024-07-01 10:00 UTC", "2024-07-01 10:00 UTCX", "2024-07-01 10:00 GMT",
		"2024-07-01 10:00 GMT+3", "2024-07-01 10:00 GMT-11", "2024-07-01 10:00 GMT+24", "2024-07-01 10:00 ChST",
		"2024-07-01 10:00 MeST", "2024-07-01 10:00 MeSTX", "2024-07-01 10:00 GMT+", "2024-07-01 10:00 GMT+1x",
		"2024-07-01 10:00 WITA", "2024-07-01 10:00 AAAAT", "2024-07-01 10:00 AAAAA", "2024-07-01 10:00 ABCDEF",
		"2024-07-01 10:00 +03", "2024-07-01 10:00 -1", "2024-07-01 10:00 abc", "2024-07-01 10:00 Xy",
		"2024-07-01 10:00 CET", "2024-07-01 10:00 AB")
	add("parse", "2006-01-02 MST", "2024-07-01 ABCT", "2024-07-01 -0330")
	add("parse", "Jan _2 15:04:05 2006", "Feb  3 04:05:06 2024", "Feb 3 04:05:06 2024", "Feb3 04:05:06 2024",
		"Feb  3  04:05:06   2024")
	add("parse", "2006  01", "2024 05", "2024     05", "202405")
	add("parse", "", "", "x")
	add("parse", "literal 2006", "literal 2024", "literaL 2024")
	add("parse", "2006-01-02T15:04:05", "2024-01-02T10:11:12.345")
	add("parse", "_2006", "_2024", "2024")
	// Offsets and zone names against a location's own zones.
	for _, loc := range []string{ny, "Europe/Berlin", "Australia/Lord_Howe"} {
		add(loc, "2006-01-02 15:04 -0700", "2024-07-01 10:00 -0400", "2024-01-01 10:00 -0400",
			"2024-01-01 10:00 -0500", "2024-07-01 10:00 +0200", "2024-01-01 10:00 +0100",
			"2024-01-01 10:00 +1100", "2024-07-01 10:00 +1030", "2024-07-01 10:00 +0000")
		add(loc, "2006-01-02 15:04 MST", "2024-07-01 10:00 EDT", "2024-01-01 10:00 EDT", "2024-01-01 10:00 EST",
			"2024-07-01 10:00 CEST", "2024-01-01 10:00 CEST", "2024-07-01 10:00 CET", "2024-07-01 10:00 PDT",
			"2024-07-01 10:00 UTC", "2024-07-01 10:00 GMT", "2024-07-01 10:00 +1030")
		add(loc, "2006-01-02 15:04 -0700 MST", "2024-07-01 10:00 -0400 EDT", "2024-07-01 10:00 -0400 XYZ",
			"2024-07-01 10:00 +0200 CEST", "2024-07-01 10:00 +0200 EET")
		add(loc, "2006-01-02 15:04:05", "2024-03-10 02:30:00", "2024-11-03 01:30:00", "2024-03-31 02:30:00",
			"2024-10-27 02:30:00", "2024-04-07 01:45:00", "2024-10-06 02:15:00", "2100-07-01 12:00:00",
			"1800-01-01 00:00:00")
		add(loc, "2006-01-02", "2024-07-01")
	}
	add("fixed:XYZ:3600", "2006-01-02 15:04 MST", "2024-07-01 10:00 XYZ", "2024-07-01 10:00 ABC")
	add("fixed:XYZ:3600", "2006-01-02 15:04 Z07:00", "2024-07-01 10:00 +01:00", "2024-07-01 10:00 Z")
	add("UTC", "2006-01-02 15:04 -07:00:00", "2024-07-01 10:00 +05:30:15", "2024-07-01 10:00 +05:30")
	add("UTC", "2006-01-02 15:04 Z070000", "2024-07-01 10:00 +053015", "2024-07-01 10:00 Z")
	add("UTC", "2006-01-02 15:04 Z07", "2024-07-01 10:00 -03", "2024-07-01 10:00 Z", "2024-07-01 10:00 -3")
	add("UTC", "2006-01-02 15:04 -07", "2024-07-01 10:00 -03", "2024-07-01 10:00 Z")
	add("UTC", "2006-01-02 15:04 Z07:00:00", "2024-07-01 10:00 -01:02:03", "2024-07-01 10:00 Z")

	// Cases in the manner of Go's own tests, read in Pacific time.
	la := "America/Los_Angeles"
	for _, c := range [][2]string{
		{time.ANSIC, "Thu Feb  4 21:00:57 2010"}, {time.UnixDate, "Thu Feb  4 21:00:57 PST 2010"},
		{time.RubyDate, "Thu Feb 04 21:00:57 -0800 2010"}, {time.RFC850, "Thursday, 04-Feb-10 21:00:57 PST"},
		{time.RFC1123, "Thu, 04 Feb 2010 22:00:57 PDT"}, {"2006-01-02 15:04:05-07", "2010-02-04 21:00:57-08"},
		{time.UnixDate, "Thu Feb  4 21:00:57.01 PST 2010"}, {time.RFC850, "Thursday, 04-Feb-10 21:00:57.0123 PST"},
		{time.ANSIC, "Thu      Feb     4     21:00:57     2010"}, {time.ANSIC, "THU FEB 4 21:00:57 2010"},
		{"Mon Jan _2 15:04:05,000000 2006", "Thu Feb  4 21:00:57.012345 2010"},
		{"2006.01.02.15.04.05.0", "2010.02.04.21.00.57.0"}, {"2006.01.02.15.04.05.00", "2010.02.04.21.00.57.01"},
		{"Hi Janet, the Month is January: Jan _2 15:04:05 2006", "Hi Janet, the Month is February: Feb  4 21:00:57 2010"},
		{time.UnixDate, "Fri Feb  5 05:00:57 GMT-8 2010"},
		{"2006-01-02 15:04:05,9999 -0700 MST", "2010-02-04 21:00:57.012345678 -0800 PST"},
		{"Jan _2 15:04:05.999", "Feb  4 21:00:57.012300000"}, {"Jan _2 15:04:05.999999999", "Feb  4 21:00:57.0123"},
		{"200600201 15:04:05", "201003502 21:00:57"}, {"200600204 15:04:05", "201003504 21:00:57"},
		{time.ANSIC, "Feb  4 21:00:60 2010"}, {time.ANSIC, "Thu Feb  4 21:00:57 @2010"},
		{time.ANSIC, "Thu Feb  4 24:00:60 2010"}, {"Mon Jan _2 15:04:05.000 2006", "Thu Feb  4 23:00:59x01 2010"},
		{"Mon Jan _2 15:04:05.000 2006", "Thu Feb  4 23:00:59.xxx 2010"},
		{time.StampNano, "Dec  7 11:22:01.000000"}, {time.StampNano, "Dec  7 11:22:01.0000000000"},
		{time.RFC3339, "2006-01-02T15:04:05Z07:00"}, {time.RFC3339, "2006-01-02T15:04_abc"},
		{time.RFC3339, "2006-01-02T15:04:05Z_abc"}, {time.RFC3339, "2010-02-04T21:00:67.012345678-08:00"},
		{"_2 Jan 06 15:04 MST", "4 --- 00 00:00 GMT"}, {"Jan _2 002 2006", "Feb  4 034 2006"},
		{`"2006-01-02T15:04:05Z07:00"`, "0"}, {time.RFC3339, "\""}, {time.RubyDate, "Mon Jan 02 15:04:05 +0123 2006"},
		{"2006-01-02T15:04:05-07:00:00", "1871-01-01T05:33:02-00:34:08"}, {"2006-01-02T15:04:05-070000", "1871-01-01T05:33:02-003408"},
		{"Jan 2 2006", "Feb 29 2023"}, {"02 Jan 06", "31 Apr 21"},
	} {
		add(la, c[0], c[1])
	}

	for _, c := range cases {
		var t time.Time
		var err error
		if c.mode == "parse" {
			t, err = time.Parse(c.layout, c.value)
		} else {
			t, err = time.ParseInLocation(c.layout, c.value, location(c.mode))
		}
		if strings.ContainsAny(c.layout+c.value, "\t\n") {
			panic("tab or newline in case")
		}
		if err != nil {
			fmt.Printf("parse\t%s\t%s\t%s\terr\t%s\n", c.mode, c.layout, c.value, err.Error())
			continue
		}
		name, offset := t.Zone()
		fmt.Printf("parse\t%s\t%s\t%s\tok\t%d\t%d\t%s\t%s\t%d\n", c.mode, c.layout, c.value, t.Unix(),
			t.Nanosecond(), t.Location().String(), name, offset)
	}
}
