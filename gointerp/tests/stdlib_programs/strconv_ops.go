package main

import (
	"errors"
	"fmt"
	"strconv"
)

func main() {
	for _, s := range []string{"42", "-17", "0x1F", "abc", "99999999999999999999", ""} {
		n, err := strconv.Atoi(s)
		fmt.Println(n, err)
	}
	for _, s := range []string{"0x1F", "077", "0b101", "1_000", "-9223372036854775808"} {
		n, err := strconv.ParseInt(s, 0, 64)
		fmt.Println(n, err)
	}
	v8, err := strconv.ParseInt("300", 10, 8)
	fmt.Println(v8, err)
	var ne *strconv.NumError
	fmt.Println(errors.As(err, &ne), ne.Func, ne.Num)
	_, err = strconv.ParseInt("1", 1, 64)
	fmt.Println(err)
	u, err := strconv.ParseUint("18446744073709551615", 10, 64)
	fmt.Println(u, err)
	for _, s := range []string{"3.25", "1e10", "-0.5", "inf", "NaN", "1e400", "x1"} {
		f, err := strconv.ParseFloat(s, 64)
		fmt.Println(f, err)
	}
	b, err := strconv.ParseBool("TRUE")
	fmt.Println(b, err)
	b, err = strconv.ParseBool("yes")
	fmt.Println(b, err)
	fmt.Println(strconv.Itoa(-45), strconv.FormatInt(255, 16), strconv.FormatInt(-8, 2), strconv.FormatUint(1<<63, 36))
	fmt.Println(strconv.FormatFloat(3.14159, 'f', 2, 64), strconv.FormatFloat(1.0/3, 'g', -1, 64), strconv.FormatFloat(1e21, 'e', 3, 64), strconv.FormatFloat(0.1, 'f', -1, 32))
	fmt.Println(strconv.Quote("hi\n\"there\"\t☺"), strconv.QuoteToASCII("☺x"), strconv.QuoteRune('☺'))
	s, err := strconv.Unquote(`"a\tb\u00e9"`)
	fmt.Println(s, err)
	_, err = strconv.Unquote(`"bad`)
	fmt.Println(err)
	fmt.Println(string(strconv.AppendInt([]byte("n="), 12, 10)), strconv.FormatBool(true))
	v, mb, tail, err := strconv.UnquoteChar(`\u00e9rest`, '"')
	fmt.Println(v, mb, tail, err)
	_, _, _, err = strconv.UnquoteChar(`\q`, '"')
	fmt.Println(err)
	qp, err := strconv.QuotedPrefix(`"ab\"c" tail`)
	fmt.Println(qp, err)
}
