package main

import (
	"bytes"
	"errors"
	"flag"
	"fmt"
	"io/ioutil"
	"os"
	"path/filepath"
	"strings"
	"time"
)

type listValue []string

func (l *listValue) String() string     { return strings.Join(*l, ",") }
func (l *listValue) Set(s string) error { *l = append(*l, s); return nil }

func main() {
	// The script's own command line: no arguments.
	verbose := flag.Bool("v", false, "verbose output")
	flag.Parse()
	fmt.Println("parsed:", flag.Parsed(), "args:", flag.NArg(), flag.Args(), "v:", *verbose)

	var out bytes.Buffer
	fs := flag.NewFlagSet("tool", flag.ContinueOnError)
	fs.SetOutput(&out)
	n := fs.Int("n", 3, "how many `times`")
	name := fs.String("name", "world", "who to greet")
	d := fs.Duration("wait", time.Second, "pause")
	f := fs.Float64("ratio", 0.5, "a ratio")
	u := fs.Uint64("big", 7, "a big number")
	var tags listValue
	fs.Var(&tags, "tag", "repeatable tag")
	var on bool
	fs.BoolVar(&on, "on", true, "switch")
	fs.Func("upper", "upper-cased text", func(s string) error {
		if s == "" {
			return errors.New("empty")
		}
		fmt.Println("upper:", strings.ToUpper(s))
		return nil
	})
	err := fs.Parse([]string{"-n", "5", "--name=gopher", "-wait", "1m30s", "-ratio=2.5", "-big", "18446744073709551615",
		"-tag", "a", "-tag=b", "-on=false", "-upper", "hi", "rest", "-x"})
	fmt.Println(err, *n, *name, *d, *f, *u, tags, on, fs.Args(), fs.NArg(), fs.Arg(1), fs.NFlag())
	fs.Visit(func(fl *flag.Flag) { fmt.Printf("set %s=%s ", fl.Name, fl.Value) })
	fmt.Println()
	fmt.Println(fs.Lookup("n").DefValue, fs.Lookup("missing") == nil, fs.Set("n", "9"), *n)
	fmt.Println(fs.Set("nope", "1"))

	for _, args := range [][]string{{"-n", "x"}, {"-zzz"}, {"-n"}, {"-on=maybe"}, {"-upper="}, {"-h"}, {"--", "-n", "1"}, {"---n"}} {
		out.Reset()
		fs2 := flag.NewFlagSet("t2", flag.ContinueOnError)
		fs2.SetOutput(&out)
		fs2.Int("n", 0, "a number")
		fs2.Bool("on", false, "switch")
		fs2.Func("upper", "text", func(s string) error {
			if s == "" {
				return errors.New("empty")
			}
			return nil
		})
		err := fs2.Parse(args)
		fmt.Printf("%q -> %v, help? %v, rest %q\n", args, err, err == flag.ErrHelp, fs2.Args())
		fmt.Print(out.String())
	}
	out.Reset()
	fs.PrintDefaults()
	fmt.Print(out.String())
	fmt.Println(flag.CommandLine.Name() != "", flag.Lookup("v").Usage)

	dir, err := ioutil.TempDir("", "ioutil")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(dir)
	p := filepath.Join(dir, "a.txt")
	fmt.Println(ioutil.WriteFile(p, []byte("hello\nworld\n"), 0o644))
	b, err := ioutil.ReadFile(p)
	fmt.Printf("%q %v\n", b, err)
	_, err = ioutil.ReadFile(filepath.Join(dir, "none"))
	fmt.Println(errors.Is(err, os.ErrNotExist))
	tf, _ := ioutil.TempFile(dir, "t*.log")
	fmt.Println(strings.HasPrefix(filepath.Base(tf.Name()), "t"), strings.HasSuffix(tf.Name(), ".log"))
	tf.Close()
	infos, err := ioutil.ReadDir(dir)
	fmt.Println(len(infos), err, infos[0].Name(), infos[0].Size())
	all, _ := ioutil.ReadAll(strings.NewReader("all of it"))
	fmt.Println(string(all))
	nr, _ := ioutil.NopCloser(strings.NewReader("x")).(interface{ Close() error }), 0
	fmt.Println(nr.Close())
	nw, err := ioutil.Discard.Write([]byte("gone"))
	fmt.Println(nw, err)
}
