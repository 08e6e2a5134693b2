package main

import (
	"bufio"
	"fmt"
	"io"
	"os"
	"strings"
)

func main() {
	dir, err := os.MkdirTemp("", "stdlibtest")
	if err != nil {
		fmt.Println("mkdirtemp:", err)
		return
	}
	name := dir + "/a.txt"
	err = os.WriteFile(name, []byte("line one\nline two\n"), 0644)
	fmt.Println(err)
	data, err := os.ReadFile(name)
	fmt.Printf("%q %v\n", data, err)
	_, err = os.ReadFile(dir + "/missing.txt")
	fmt.Println(strings.Replace(err.Error(), dir, "DIR", 1), os.IsNotExist(err))
	fmt.Printf("%T\n", err)
	f, err := os.Create(dir + "/b.txt")
	fmt.Println(err)
	fmt.Fprintf(f, "%d-%s\n", 1, "x")
	f.WriteString("second\n")
	fmt.Println(f.Close(), f.Close() != nil)
	f, _ = os.Open(dir + "/b.txt")
	all, err := io.ReadAll(f)
	fmt.Printf("%q %v\n", all, err)
	f.Close()
	f, _ = os.Open(name)
	sc := bufio.NewScanner(f)
	for sc.Scan() {
		fmt.Println("scan:", sc.Text())
	}
	f.Close()
	fi, err := os.Stat(name)
	fmt.Println(fi.Name(), fi.Size(), fi.IsDir(), fi.Mode(), err)
	fmt.Println(os.MkdirAll(dir+"/x/y/z", 0755))
	fi, _ = os.Stat(dir + "/x/y")
	fmt.Println(fi.IsDir(), fi.Mode().IsDir())
	entries, _ := os.ReadDir(dir)
	for _, e := range entries {
		fmt.Println(e.Name(), e.IsDir())
	}
	fmt.Println(os.Remove(dir+"/b.txt"), os.Remove(dir+"/b.txt") != nil)
	os.Setenv("STDLIB_TEST_VAR", "v1")
	v, ok := os.LookupEnv("STDLIB_TEST_VAR")
	fmt.Println(os.Getenv("STDLIB_TEST_VAR"), v, ok, os.ExpandEnv("[$STDLIB_TEST_VAR]"))
	fmt.Println(os.RemoveAll(dir))
	_, err = os.Stat(dir)
	fmt.Println(os.IsNotExist(err))
	defer fmt.Println("deferred: not printed")
	os.Exit(3)
}
