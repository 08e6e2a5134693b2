// Regexp matching and replacing over log-like lines.
package main

import (
	"fmt"
	"regexp"
	"strings"
)

func main() {
	var b strings.Builder
	for i := 0; i < 20000; i++ {
		fmt.Fprintf(&b, "2024-05-%02d host%d GET /api/v%d/items/%d status=%d\n", i%28+1, i%7, i%3, i, 200+i%5)
	}
	text := b.String()
	lines := strings.Split(text, "\n")
	re := regexp.MustCompile(`^(\d{4})-(\d{2})-(\d{2}) (\w+) GET (/api/v\d/items/(\d+)) status=(\d+)$`)
	matched := 0
	for round := 0; round < 5; round++ {
		for _, l := range lines {
			if m := re.FindStringSubmatch(l); m != nil {
				matched += len(m[6])
			}
		}
	}
	ids := regexp.MustCompile(`items/(\d+)`)
	out := ""
	for round := 0; round < 5; round++ {
		out = ids.ReplaceAllString(text, "items/<$1>")
	}
	fmt.Println(matched, len(out))
}
