package main

import (
	"errors"
	"fmt"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"sort"
	"strings"
	"time"
)

func main() {
	dir, _ := os.MkdirTemp("", "osx")
	defer os.RemoveAll(dir)
	p := filepath.Join(dir, "a.txt")
	os.WriteFile(p, []byte("hello world"), 0644)
	fmt.Println(os.Chmod(p, 0600))
	st, _ := os.Stat(p)
	fmt.Println(st.Mode())
	fmt.Println(os.Truncate(p, 5))
	b, _ := os.ReadFile(p)
	fmt.Printf("%q\n", b)
	mt := time.Date(2020, 1, 2, 3, 4, 5, 0, time.UTC)
	fmt.Println(os.Chtimes(p, mt, mt))
	st, _ = os.Stat(p)
	fmt.Println(st.ModTime().UTC())
	fmt.Println(os.Symlink("a.txt", filepath.Join(dir, "l")))
	t, err := os.Readlink(filepath.Join(dir, "l"))
	fmt.Println(t, err)
	fmt.Println(os.Link(p, filepath.Join(dir, "h")))
	err = os.Link(p, filepath.Join(dir, "h"))
	fmt.Println(strings.Replace(err.Error(), dir, "DIR", -1), errors.Is(err, fs.ErrExist))
	_, err = os.Readlink(filepath.Join(dir, "nope"))
	fmt.Println(strings.Replace(err.Error(), dir, "DIR", -1))
	f, _ := os.OpenFile(p, os.O_RDWR, 0)
	fmt.Println(f.WriteAt([]byte("J"), 0))
	fmt.Println(f.Truncate(3), f.Chmod(0644), f.SetDeadline(time.Now()))
	f.Close()
	b, _ = os.ReadFile(p)
	fmt.Printf("%q\n", b)
	d, _ := os.Open(dir)
	// Directory order is the file system's: sort what the pieces gave.
	var all []string
	for i := 0; i < 3; i++ {
		names, err := d.Readdirnames(2)
		fmt.Println(len(names), err)
		all = append(all, names...)
	}
	sort.Strings(all)
	fmt.Println(all)
	d.Close()
	fsys := os.DirFS(dir)
	data, err := fs.ReadFile(fsys, "a.txt")
	fmt.Printf("%q %v\n", data, err)
	_, err = fsys.Open("../x")
	fmt.Println(err)
	entries, _ := fs.ReadDir(fsys, ".")
	fmt.Println(len(entries))
	fs.WalkDir(fsys, ".", func(path string, d fs.DirEntry, err error) error {
		fmt.Println("walk", path, d.IsDir())
		return nil
	})
	fmt.Println(os.Getuid() >= 0, os.Getpagesize(), os.Getppid() > 0, os.SEEK_END)
	exe, err := os.Executable()
	fmt.Println(exe != "", err)
	fmt.Println(os.IsTimeout(os.ErrDeadlineExceeded), os.IsTimeout(io.EOF))
	os.Setenv("XDG_CONFIG_HOME", "/cfg")
	c, _ := os.UserConfigDir()
	fmt.Println(c)
	g, _ := fs.Glob(fsys, "*.txt")
	fmt.Println(g)
}
