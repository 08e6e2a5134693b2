package main

import (
	"fmt"
	"regexp"
	"strings"
)

func main() {
	re := regexp.MustCompile(`(\w+)@(\w+)\.com`)
	s := "ann@x.com, bob@yy.com; nobody"
	fmt.Println(re.MatchString(s), re.FindString(s), re.FindStringIndex(s), re.NumSubexp())
	fmt.Printf("%q\n", re.FindStringSubmatch(s))
	fmt.Printf("%q\n", re.FindAllString(s, -1))
	fmt.Printf("%q\n", re.FindAllStringSubmatch(s, 1))
	fmt.Println(re.FindAllStringSubmatchIndex(s, -1))
	fmt.Println(re.ReplaceAllString(s, "$2:$1"), re.ReplaceAllString(s, "${1}x"), re.ReplaceAllString(s, "$1x"))
	fmt.Println(re.ReplaceAllLiteralString(s, "$1"), re.ReplaceAllStringFunc(s, strings.ToUpper))
	named := regexp.MustCompile(`(?P<year>\d{4})-(?P<month>\d{2})`)
	fmt.Println(named.SubexpNames(), named.SubexpIndex("month"), named.ReplaceAllString("2024-05", "${month}/${year}"))
	fmt.Printf("%q\n", regexp.MustCompile(`a*`).FindAllString("baaab", -1))
	fmt.Printf("%q\n", regexp.MustCompile(`a*`).ReplaceAllString("baaab", "-"))
	fmt.Printf("%q\n", regexp.MustCompile(`\s*,\s*`).Split("a , b,c ,d", -1))
	fmt.Printf("%q\n", regexp.MustCompile(`x*`).Split("axbxxc", -1))
	fmt.Println(regexp.QuoteMeta("1.5+2*[x]"))
	ok, err := regexp.MatchString(`^\d+$`, "12345")
	fmt.Println(ok, err)
	_, err = regexp.Compile(`(abc`)
	fmt.Println(err)
	_, err = regexp.Compile(`a**`)
	fmt.Println(err)
	_, err = regexp.Compile(`[z-a]`)
	fmt.Println(err)
	fmt.Println(regexp.MustCompile(`(?i)hello`).MatchString("HeLLo"), regexp.MustCompile(`^b`).FindAllStringIndex("bab", -1))
	fmt.Printf("%q\n", regexp.MustCompile(`(a)|(b)`).FindStringSubmatch("b"))
	fmt.Println(regexp.MustCompile(`é+`).FindString("caféé!"), regexp.MustCompile(`.`).FindAllString("日本", -1))
	defer func() { fmt.Println("recovered:", recover()) }()
	regexp.MustCompile(`(`)
}
