package main

import (
	"errors"
	"fmt"
	"strings"
	"time"
)

type Money struct {
	Cents    int64
	Currency string
}

// Format prints Money by verb: %v and %s as "12.34 EUR", %d as cents, honouring width and flags.
func (m Money) Format(f fmt.State, verb rune) {
	switch verb {
	case 'v', 's':
		text := fmt.Sprintf("%d.%02d %s", m.Cents/100, m.Cents%100, m.Currency)
		if f.Flag('+') {
			text = "+" + text
		}
		if f.Flag('#') {
			text = "Money(" + text + ")"
		}
		if w, ok := f.Width(); ok && len(text) < w {
			pad := strings.Repeat(" ", w-len(text))
			if f.Flag('-') {
				text += pad
			} else {
				text = pad + text
			}
		}
		fmt.Fprint(f, text)
	case 'd':
		fmt.Fprintf(f, "%d", m.Cents)
	default:
		fmt.Fprintf(f, "%%!%c(Money=%d)", verb, m.Cents)
	}
}

type Precise float64

func (p Precise) Format(f fmt.State, verb rune) {
	prec, ok := f.Precision()
	if !ok {
		prec = 1
	}
	f.Write([]byte(fmt.Sprintf("~%.*f", prec, float64(p))))
	fmt.Fprint(f, "|", string(verb))
}

type Loud struct{ Name string }

func (l *Loud) Format(f fmt.State, verb rune) { fmt.Fprintf(f, "LOUD %s", strings.ToUpper(l.Name)) }

type Broken struct{}

func (Broken) Format(f fmt.State, verb rune) {
	f.Write([]byte("partial "))
	panic(errors.New("no format"))
}

// Formatter wins over Stringer and error.
type Both struct{}

func (Both) String() string                       { return "stringer" }
func (Both) Error() string                        { return "error" }
func (Both) Format(f fmt.State, verb rune)        { fmt.Fprint(f, "formatter:", string(verb)) }
func (Both) GoString() string                     { return "gostringer" }

func main() {
	m := Money{1234, "EUR"}
	fmt.Printf("[%v] [%s] [%d] [%x]\n", m, m, m, m)
	fmt.Printf("[%12v] [%-12v] [%+v] [%#v]\n", m, m, m, m)
	fmt.Println(m, []Money{{5, "USD"}, {199, "GBP"}})
	fmt.Println(fmt.Sprint(m), fmt.Sprintf("%v", &m))
	fmt.Printf("%v %.3v %8.2f %+ 07.2g\n", Precise(3.14159), Precise(2.5), Precise(1), Precise(7))
	l := &Loud{"quiet"}
	fmt.Printf("%v %s %v\n", l, l, Loud{"value"})
	fmt.Printf("%v\n", Broken{})
	fmt.Printf("%v %s %#v %d\n", Both{}, Both{}, Both{}, Both{})
	fmt.Println(fmt.Errorf("wrapped: %w", Both{}))
	var s fmt.Stringer = Both{}
	fmt.Println(s.String())
	// Methods of the value model's own types, called through interfaces.
	for _, v := range []fmt.Stringer{time.March, time.Saturday, 90 * time.Second} {
		fmt.Println(v.String())
	}
	fmt.Printf("%v %d\n", map[string]Money{"a": {1, "X"}}, struct{ M Money }{Money{2, "Y"}})
}
