package main

import (
	"container/heap"
	"container/list"
	"fmt"
	"math/bits"
	"math/cmplx"
	"math/rand"
	"runtime"
	"sort"
)

type intHeap []int

func (h intHeap) Len() int           { return len(h) }
func (h intHeap) Less(i, j int) bool { return h[i] < h[j] }
func (h intHeap) Swap(i, j int)      { h[i], h[j] = h[j], h[i] }
func (h *intHeap) Push(x any)        { *h = append(*h, x.(int)) }
func (h *intHeap) Pop() any {
	old := *h
	n := len(old)
	x := old[n-1]
	*h = old[0 : n-1]
	return x
}

func main() {
	l := list.New()
	e4 := l.PushBack(4)
	e1 := l.PushFront(1)
	l.InsertBefore(3, e4)
	l.InsertAfter(2, e1)
	l.MoveToBack(e1)
	for e := l.Front(); e != nil; e = e.Next() {
		fmt.Print(e.Value, " ")
	}
	fmt.Println(l.Len(), l.Remove(e4), l.Len(), l.Back().Value)

	h := &intHeap{5, 2, 8}
	heap.Init(h)
	heap.Push(h, 3)
	heap.Push(h, 1)
	var out []int
	for h.Len() > 0 {
		out = append(out, heap.Pop(h).(int))
	}
	fmt.Println(out)

	fmt.Println(bits.LeadingZeros64(1), bits.TrailingZeros32(8), bits.OnesCount(255), bits.Len(1023), bits.RotateLeft8(0x81, 1), bits.Reverse8(1), bits.ReverseBytes32(0x01020304))
	hi, lo := bits.Mul64(1<<63, 4)
	q, rem := bits.Div64(1, 0, 3)
	sum, carry := bits.Add64(^uint64(0), 1, 0)
	fmt.Println(hi, lo, q, rem, sum, carry, bits.UintSize)

	c := complex(3, 4)
	fmt.Println(cmplx.Abs(c), cmplx.Conj(c), cmplx.Sqrt(-1), real(cmplx.Exp(0)), cmplx.IsNaN(cmplx.NaN()))

	r := rand.New(rand.NewSource(42))
	a := r.Intn(100)
	r2 := rand.New(rand.NewSource(42))
	fmt.Println(a == r2.Intn(100), a >= 0 && a < 100)
	p := rand.Perm(10)
	sort.Ints(p)
	fmt.Println(p)
	f := rand.Float64()
	fmt.Println(f >= 0 && f < 1, runtime.NumCPU() > 0, runtime.GOOS)
	runtime.Gosched()
	runtime.GC()
}
