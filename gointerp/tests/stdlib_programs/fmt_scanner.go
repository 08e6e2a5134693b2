package main

import (
	"bufio"
	"fmt"
	"strings"
)

type Celsius float64

// Scan reads a temperature written with a C suffix.
func (c *Celsius) Scan(state fmt.ScanState, verb rune) error {
	tok, err := state.Token(true, nil)
	if err != nil {
		return err
	}
	s := string(tok)
	if !strings.HasSuffix(s, "C") {
		return fmt.Errorf("bad temperature %q", s)
	}
	var v float64
	_, err = fmt.Sscanf(s[:len(s)-1], "%g", &v)
	*c = Celsius(v)
	return err
}

type Pair struct{ A, B string }

func (p *Pair) Scan(state fmt.ScanState, verb rune) error {
	_, err := fmt.Fscan(state, &p.A, &p.B)
	return err
}

// Word reads runes up to a comma and reports the verb and width it was given.
type Word struct {
	Text string
	Info string
}

func (w *Word) Scan(state fmt.ScanState, verb rune) error {
	state.SkipSpace()
	wid, ok := state.Width()
	var b []rune
	for {
		r, _, err := state.ReadRune()
		if err != nil || r == ',' {
			break
		}
		b = append(b, r)
	}
	w.Text = string(b)
	w.Info = fmt.Sprintf("%c/%d/%v", verb, wid, ok)
	return nil
}

type Level int
type Name string
type Raw []byte

func main() {
	var c Celsius
	var n int
	k, err := fmt.Sscan("21.5C 7", &c, &n)
	fmt.Println(k, err, c, n)
	k, err = fmt.Sscanf("temp=30C", "temp=%v", &c)
	fmt.Println(k, err, c)
	k, err = fmt.Fscan(strings.NewReader("40F"), &c)
	fmt.Println(k, err, c)
	var p Pair
	k, err = fmt.Sscan("x y", &p)
	fmt.Println(k, err, p)
	k, err = fmt.Sscanln("12C\n", &c)
	fmt.Println(k, err, c)

	var w1, w2 Word
	k, err = fmt.Sscanf("héllo,wörld,", "%5s%v", &w1, &w2)
	fmt.Printf("%d %v %+v %+v\n", k, err, w1, w2)

	// Named basic types and the verbs Go's scanner knows, mixed with a Scanner.
	var lv Level
	var nm Name
	var raw Raw
	var u8 uint8
	var ch rune
	var ok bool
	var z complex128
	k, err = fmt.Sscanf("1C 0x1f bob 'q' 414243 7 T (1+2i) ~", "%v %v %s %q %x %d %t %v %c", &c, &lv, &nm, &ch, &raw, &u8, &ok, &z, &ch)
	fmt.Println(k, err, c, lv, nm, string(raw), u8, ok, z, string(ch))
	k, err = fmt.Sscanf("1C 0x1f bob 414243 7 T (1+2i) ~", "%v %v %s %x %d %t %v %c", &c, &lv, &nm, &raw, &u8, &ok, &z, &ch)
	fmt.Println(k, err, c, lv, nm, string(raw), u8, ok, z, string(ch))
	k, err = fmt.Sscan("2C 300", &c, &u8)
	fmt.Println(k, err, u8)
	k, err = fmt.Sscan("2C", &c, &n)
	fmt.Println(k, err)
	k, err = fmt.Sscan("2C x", &c, &n)
	fmt.Println(k, err)
	k, err = fmt.Sscanf("3C 4", "%v %v %v", &c, &n)
	fmt.Println(k, err)
	k, err = fmt.Sscanf("3C 4 5", "%v %v", &c, &n)
	fmt.Println(k, err, c, n)
	k, err = fmt.Sscanf("5C", "%v", &c, &n)
	fmt.Println(k, err)
	k, err = fmt.Sscan("6C", &c, n)
	fmt.Println(k, err)

	// Streams: Fscan leaves the reader after the last token it took.
	rd := bufio.NewReader(strings.NewReader("8C 9\n10C\nrest of line\n"))
	k, err = fmt.Fscanln(rd, &c, &n)
	fmt.Println(k, err, c, n)
	k, err = fmt.Fscanf(rd, "%v\n", &c)
	fmt.Println(k, err, c)
	line, _ := rd.ReadString('\n')
	fmt.Printf("%q\n", line)
	k, err = fmt.Fscanln(strings.NewReader("11C 12 13\n"), &c, &n)
	fmt.Println(k, err, c, n)
	var a, b int
	k, err = fmt.Fscan(strings.NewReader("1\n\n2"), &a, &b)
	fmt.Println(k, err, a, b)
	k, err = fmt.Fscanln(strings.NewReader("1\n2"), &a, &b)
	fmt.Println(k, err, a)
	k, err = fmt.Fscanf(strings.NewReader("7-8"), "%d-%d", &a, &b)
	fmt.Println(k, err, a, b)
	k, err = fmt.Fscanf(strings.NewReader("7 8"), "%d-%d", &a, &b)
	fmt.Println(k, err, a)
	k, err = fmt.Fscan(strings.NewReader(""), &a)
	fmt.Println(k, err)
}
