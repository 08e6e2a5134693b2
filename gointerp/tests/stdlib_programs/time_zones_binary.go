package main

import (
	"errors"
	"fmt"
	"os"
	"time"
)

func main() {
	// ParseError carries Go's parts.
	_, err := time.Parse("2006-01-02", "2024-13-01")
	var pe *time.ParseError
	fmt.Println(errors.As(err, &pe), pe.Layout, pe.Value, pe.LayoutElem, pe.ValueElem, pe.Message)
	_, err = time.Parse("2006-01-02", "x")
	errors.As(err, &pe)
	fmt.Printf("%q %q %q %q %q\n", pe.Layout, pe.Value, pe.LayoutElem, pe.ValueElem, pe.Message)
	fmt.Println(err)
	fmt.Println((&time.ParseError{Layout: "15:04", Value: "25:00", LayoutElem: "15", ValueElem: "25:00"}).Error())

	// Binary forms round trip, zones included.
	zones := []*time.Location{time.UTC, time.FixedZone("X", 5*3600+30*60), time.FixedZone("LMT", -(5*3600 + 17))}
	for _, loc := range zones {
		t := time.Date(2024, 2, 29, 13, 4, 5, 123456789, loc)
		b, err := t.MarshalBinary()
		fmt.Println(len(b), b[0], err)
		var u time.Time
		fmt.Println(u.UnmarshalBinary(b), u.Equal(t), u.Format(time.RFC3339Nano))
		g, _ := t.GobEncode()
		var v time.Time
		fmt.Println(v.GobDecode(g), v.Equal(t))
	}
	var u time.Time
	fmt.Println(u.UnmarshalBinary(nil), u.UnmarshalBinary([]byte{9}), u.UnmarshalBinary([]byte{1, 2}))


	// Zones: daylight time and the bounds of the zone in effect.
	ny, err := time.LoadLocation("America/New_York")
	if err != nil {
		fmt.Println(err)
		return
	}
	summer := time.Date(2024, 7, 1, 12, 0, 0, 0, ny)
	winter := time.Date(2024, 1, 1, 12, 0, 0, 0, ny)
	fmt.Println(summer.IsDST(), winter.IsDST(), time.Date(2024, 7, 1, 0, 0, 0, 0, time.UTC).IsDST())
	s, e := summer.ZoneBounds()
	fmt.Println(s, e)
	s, e = time.Now().UTC().ZoneBounds()
	fmt.Println(s.IsZero(), e.IsZero())
	data, err := os.ReadFile("/usr/share/zoneinfo/Europe/Berlin")
	if err == nil {
		berlin, err := time.LoadLocationFromTZData("Berlin", data)
		fmt.Println(err, time.Date(2024, 7, 1, 12, 0, 0, 0, berlin))
	}
	_, err = time.LoadLocationFromTZData("bad", []byte("not tzif"))
	fmt.Println(err)

}
