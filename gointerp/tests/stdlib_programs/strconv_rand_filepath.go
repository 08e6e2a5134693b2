package main

import (
	"fmt"
	"math/rand"
	"os"
	"path/filepath"
	"strconv"
)

func main() {
	for _, s := range []string{"1", "1+2i", "(3-4.5i)", "2i", "i", "+Inf-NaNi", "1e3+0x1p-2i", "1e400+1i", "1++2i", "1+2", "1_0+2i", "0x1.8p1-infi", "inf", "nan+1i", "", "1e+2i", "(1+2i", "1e", "3.4e39+1i", "infinityi"} {
		c, err := strconv.ParseComplex(s, 128)
		fmt.Println(s, c, err)
		c, err = strconv.ParseComplex(s, 64)
		fmt.Println(s, c, err)
	}

	// Zipf draws from the documented distribution; a seeded source repeats them.
	z := rand.NewZipf(rand.New(rand.NewSource(1)), 1.5, 2, 100)
	counts := map[bool]int{}
	for i := 0; i < 1000; i++ {
		v := z.Uint64()
		if v > 100 {
			fmt.Println("out of range", v)
		}
		counts[v < 10]++
	}
	fmt.Println(counts[true] > counts[false], rand.NewZipf(nil, 1, 1, 10) == nil)
	func() {
		defer func() { fmt.Println(recover()) }()
		var nz *rand.Zipf
		nz.Uint64()
	}()

	// EvalSymlinks resolves links component by component; relative paths stay relative.
	dir, _ := os.MkdirTemp("", "evalsym")
	defer os.RemoveAll(dir)
	os.MkdirAll(filepath.Join(dir, "real", "sub"), 0o755)
	os.WriteFile(filepath.Join(dir, "real", "sub", "f.txt"), nil, 0o644)
	os.Symlink("real", filepath.Join(dir, "link"))
	os.Symlink(filepath.Join(dir, "real", "sub"), filepath.Join(dir, "abs"))
	os.Symlink("loop2", filepath.Join(dir, "loop1"))
	os.Symlink("loop1", filepath.Join(dir, "loop2"))
	rel := func(p string, err error) string {
		if err != nil {
			return "error"
		}
		r, _ := filepath.Rel(dir, p)
		return r
	}
	fmt.Println(rel(filepath.EvalSymlinks(filepath.Join(dir, "link", "sub", "f.txt"))))
	fmt.Println(rel(filepath.EvalSymlinks(filepath.Join(dir, "abs", "..", "sub"))))
	fmt.Println(rel(filepath.EvalSymlinks(filepath.Join(dir, "link", "..", "link"))))
	_, err := filepath.EvalSymlinks(filepath.Join(dir, "loop1"))
	fmt.Println(err)
	_, err = filepath.EvalSymlinks(filepath.Join(dir, "missing"))
	fmt.Println(os.IsNotExist(err))
	os.Chdir(dir)
	fmt.Println(filepath.EvalSymlinks("link/sub/../sub"))
	fmt.Println(filepath.EvalSymlinks("real/sub/f.txt/x"))
	fmt.Println(filepath.HasPrefix("/a/bc", "/a/b"))
}
