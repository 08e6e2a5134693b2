package main

import (
	"fmt"
	"os"
	"path/filepath"
)

func main() {
	dir, _ := os.MkdirTemp("", "samefile")
	defer os.RemoveAll(dir)
	a := filepath.Join(dir, "a")
	os.WriteFile(a, []byte("x"), 0o644)
	os.WriteFile(filepath.Join(dir, "b"), []byte("x"), 0o644)
	os.Link(a, filepath.Join(dir, "hard"))
	os.Symlink("a", filepath.Join(dir, "soft"))
	fa, _ := os.Stat(a)
	for _, name := range []string{"a", "b", "hard", "soft"} {
		st, _ := os.Stat(filepath.Join(dir, name))
		lst, _ := os.Lstat(filepath.Join(dir, name))
		fmt.Println(name, os.SameFile(fa, st), os.SameFile(fa, lst))
	}
	entries, _ := os.ReadDir(dir)
	info, _ := entries[0].Info()
	fmt.Println(entries[0].Name(), os.SameFile(fa, info))
	groups, err := os.Getgroups()
	fmt.Println(err, len(groups) >= 0)
}
