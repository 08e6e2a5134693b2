package main

type Number interface{ ~int | ~int64 | ~float64 }

type List[T any] struct {
	items []T
}

func (l *List[T]) Push(v T)   { l.items = append(l.items, v) }
func (l *List[T]) Len() int   { return len(l.items) }
func (l List[T]) At(i int) T  { return l.items[i] }

type Lener interface{ Len() int }

func Reduce[T, A any](xs []T, init A, f func(A, T) A) A {
	acc := init
	for _, x := range xs {
		acc = f(acc, x)
	}
	return acc
}

func Max[T Number](a, b T) T {
	if a > b {
		return a
	}
	return b
}

type MyInt int

func Keys[K comparable, V any](m map[K]V) int {
	n := 0
	for range m {
		n++
	}
	return n
}

func main() {
	var l List[string]
	l.Push("a")
	l.Push("b")
	var ln Lener = &l
	println(ln.Len(), l.At(1))
	sum := Reduce([]int{1, 2, 3}, 0.5, func(a float64, x int) float64 { return a + float64(x) })
	println(sum)
	println(Max(3, 7), Max(2.5, -1.0), Max(MyInt(4), MyInt(2)))
	println(Keys(map[string]bool{"x": true, "y": false}))
	var li List[int]
	for i := 0; i < 5; i++ {
		li.Push(i * i)
	}
	println(Reduce(li.items, "", func(s string, x int) string { return s + string(rune('0'+x%10)) }))
}
