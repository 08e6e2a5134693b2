// The list shorthand: From and Of spread nested lists, At, Push, promoted list operations, Name, DL.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

func main() {
	// From and Of: nested lists spread, other kinds stay single elements.
	b := moxs.DL.From(1, []int{2, 3}, nil)
	forms := []*moxela.DataList{
		moxs.DL.Of().DataList,
		b.DataList,
		moxs.DL.Of([][]int{{1, 2}, {3}}).DataList,
		moxs.DL.Of([]byte("hi")).DataList,
		moxs.DL.Of([3]int{1, 2, 3}).DataList,
		moxs.DL.Of(map[string]int{"k": 1}).DataList,
	}
	for _, l := range forms {
		fmt.Println(l.Len(), l.Data())
	}
	held := moxs.DL.Of(b)
	fmt.Printf("%T %v\n", held.Get(0), held.Get(0) == b)
	xs := []any{4, "five"}
	fmt.Println(moxs.DL.Of(xs...).Data(), moxs.DL.Of(1, 2).DataList != moxs.DL.Of(1, 2).DataList)

	// At counts from the end for negative indexes and gives nil outside.
	s := moxs.DL.Of(10, 20, 30)
	fmt.Println(s.At(0), s.At(-1), s.At(-3), s.At(3), s.At(-4))

	// Push appends whole values and chains on the same shorthand.
	p := moxs.DL.Of(1)
	fmt.Println(p.Push([]int{2, 3}).Push(4).Push(5) == p, p.Data())

	// List operations act on the embedded list and return the plain list.
	t := moxs.DL.Of(3, 1, 2)
	sorted := t.Sort()
	fmt.Printf("%T %v %v %v\n", sorted, sorted == t.DataList, t.Data(), t.Sum())
	var l moxela.IDataList = t
	fmt.Println(l.Len(), l.GetName())

	fmt.Println(moxs.Name("x") == moxs.Name("X"), moxs.Name("x") == moxs.Name("x"))
	fmt.Printf("%T %+v\n", moxs.Name(""), moxs.Name("a b"))
	fmt.Printf("%T %v %v\n", moxs.DL, moxs.DL, moxs.DL.DataList == nil)

	// A list shorthand is an IDataList wherever the library takes one.
	joined := moxs.DL.Of(1).AppendDataList(moxs.DL.Of(2, 3))
	fmt.Println(joined.Data(), moxela.NewDataTable(moxs.DL.Of(4).DataList).NumRows())

	// The ready value has no list: list operations on it panic as on a nil list.
	defer func() { fmt.Println("recovered:", recover()) }()
	moxs.DL.Push(1)
}
