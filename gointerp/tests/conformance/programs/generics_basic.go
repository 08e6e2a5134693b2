package main

type Number interface{ ~int | ~float64 }

func Sum[T Number](xs []T) T {
	var t T
	for _, x := range xs {
		t += x
	}
	return t
}

func Map[T, U any](xs []T, f func(T) U) []U {
	out := make([]U, 0, len(xs))
	for _, x := range xs {
		out = append(out, f(x))
	}
	return out
}

type Stack[T any] struct{ items []T }

func (s *Stack[T]) Push(v T) { s.items = append(s.items, v) }
func (s *Stack[T]) Pop() T {
	v := s.items[len(s.items)-1]
	s.items = s.items[:len(s.items)-1]
	return v
}

func main() {
	println(Sum([]int{1, 2, 3}), Sum([]float64{1.5, 2.5}))
	l := Map([]int{1, 2}, func(i int) string { return string(rune('a' + i)) })
	println(l[0], l[1])
	var s Stack[string]
	s.Push("x")
	s.Push("y")
	println(s.Pop(), len(s.items))
	println(min(3, 1, 2), max(2.5, 1.0))
}
