// Location keys shared by the golden programs: a zone name, or "fixed:NAME:OFFSET".
package main

import (
	"strconv"
	"strings"
	"time"
)

func location(key string) *time.Location {
	if strings.HasPrefix(key, "fixed:") {
		parts := strings.Split(key, ":")
		offset, _ := strconv.Atoi(parts[2])
		return time.FixedZone(parts[1], offset)
	}
	loc, err := time.LoadLocation(key)
	if err != nil {
		panic(err)
	}
	return loc
}
