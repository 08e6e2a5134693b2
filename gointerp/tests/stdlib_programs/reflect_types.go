package main

import (
	"errors"
	"fmt"
	"io"
	"reflect"
	"sort"
	"strings"
)

type Base struct {
	ID     int `json:"id,omitempty" db:"pk"`
	hidden bool
}

func (b Base) Describe() string { return fmt.Sprintf("base %d", b.ID) }
func (b *Base) Bump()           { b.ID++ }

type Named struct {
	Base
	*io.SectionReader `json:"-"`
	Name              string            `json:"name"`
	Tags              []string          `json:"tags" xml:"tag"`
	Attrs             map[string]string `weird:"a\"b" json:""`
	next              *Named
	Fn                func(int, ...string) (bool, error)
	Ch                <-chan int
	Arr               [3]uint16
	Any               any
	Err               error
}

func (n Named) String() string { return n.Name }
func (n *Named) Rename(s string) { n.Name = s }
func (n Named) unexported()      {}

type Celsius float64
type Shape interface {
	Area() float64
	Perimeter() float64
}
type Square struct{ S float64 }

func (s Square) Area() float64      { return s.S * s.S }
func (s Square) Perimeter() float64 { return 4 * s.S }

func main() {
	t := reflect.TypeOf(Named{})
	fmt.Println(t, t.Name(), t.PkgPath(), t.Kind(), t.NumField(), t.Size(), t.Align())
	for i := 0; i < t.NumField(); i++ {
		f := t.Field(i)
		fmt.Printf("%d %s %v %q embedded=%v exported=%v offset=%d index=%v\n", i, f.Name, f.Type, f.Tag, f.Anonymous, f.IsExported(), f.Offset, f.Index)
	}
	f, _ := t.FieldByName("Tags")
	fmt.Println(f.Tag.Get("json"), f.Tag.Get("xml"), f.Tag.Get("nope") == "")
	v, ok := f.Tag.Lookup("xml")
	fmt.Println(v, ok)
	a, _ := t.FieldByName("Attrs")
	v, ok = a.Tag.Lookup("json")
	fmt.Printf("%q %v %q\n", v, ok, a.Tag.Get("weird"))
	id, ok := t.FieldByName("ID")
	fmt.Println(id.Name, id.Index, ok, id.Tag.Get("db"))
	_, ok = t.FieldByName("Missing")
	fmt.Println(ok)
	fmt.Println(t.FieldByIndex([]int{0, 0}).Name)
	for _, vf := range reflect.VisibleFields(reflect.TypeOf(Base{})) {
		fmt.Print(vf.Name, vf.Index, " ")
	}
	fmt.Println()

	// Methods: value and pointer method sets, sorted by name, exported only.
	for _, typ := range []reflect.Type{t, reflect.PointerTo(t), reflect.TypeOf(Base{}), reflect.TypeOf(&Base{})} {
		var names []string
		for i := 0; i < typ.NumMethod(); i++ {
			m := typ.Method(i)
			names = append(names, m.Name+" "+m.Type.String())
		}
		fmt.Println(typ, typ.NumMethod(), strings.Join(names, "; "))
	}
	m, ok := reflect.TypeOf(&Named{}).MethodByName("Rename")
	fmt.Println(m.Name, m.Index, m.Type, ok)

	ft := t.Field(6).Type
	fmt.Println(ft.Kind(), ft.NumIn(), ft.In(0), ft.In(1), ft.IsVariadic(), ft.NumOut(), ft.Out(0), ft.Out(1))
	ct := t.Field(7).Type
	fmt.Println(ct.Kind(), ct.ChanDir(), ct.Elem())
	at := t.Field(8).Type
	fmt.Println(at.Kind(), at.Len(), at.Elem(), at.Elem().Bits(), at.Size())
	mt := t.Field(4).Type
	fmt.Println(mt.Kind(), mt.Key(), mt.Elem(), mt.Comparable(), t.Comparable(), reflect.TypeOf(Base{}).Comparable())

	shape := reflect.TypeOf((*Shape)(nil)).Elem()
	stringer := reflect.TypeOf((*fmt.Stringer)(nil)).Elem()
	errType := reflect.TypeOf((*error)(nil)).Elem()
	fmt.Println(shape.Kind(), shape.NumMethod(), shape.Method(0).Name, shape.Method(1).Type)
	fmt.Println(reflect.TypeOf(Square{}).Implements(shape), reflect.TypeOf(&Square{}).Implements(shape), reflect.TypeOf(Base{}).Implements(shape))
	fmt.Println(t.Implements(stringer), reflect.TypeOf(errors.New("x")).Implements(errType), errType.Implements(errType))

	c := reflect.TypeOf(Celsius(0))
	fl := reflect.TypeOf(0.0)
	fmt.Println(c, c.Kind(), c.Name(), c.PkgPath(), fl.Name(), fl.PkgPath() == "")
	fmt.Println(c.AssignableTo(fl), fl.AssignableTo(c), c.ConvertibleTo(fl), reflect.TypeOf("").ConvertibleTo(reflect.TypeOf([]byte(nil))), reflect.TypeOf(1).ConvertibleTo(reflect.TypeOf("")), fl.ConvertibleTo(reflect.TypeOf(true)))
	fmt.Println(reflect.TypeOf([]int(nil)).AssignableTo(reflect.TypeOf([]int{})), reflect.TypeOf(Square{}).AssignableTo(shape), reflect.TypeOf(make(chan int)).AssignableTo(reflect.TypeOf(make(<-chan int))))

	// Composite types built at run time are the same types the program spells.
	fmt.Println(reflect.SliceOf(fl) == reflect.TypeOf([]float64{}), reflect.MapOf(reflect.TypeOf(""), fl) == reflect.TypeOf(map[string]float64{}))
	fmt.Println(reflect.PtrTo(c) == reflect.TypeOf((*Celsius)(nil)), reflect.ArrayOf(4, c), reflect.ChanOf(reflect.SendDir, fl), reflect.ChanOf(reflect.BothDir, fl))
	fmt.Println(reflect.FuncOf([]reflect.Type{fl, reflect.TypeOf([]string{})}, []reflect.Type{errType}, true))
	st := reflect.StructOf([]reflect.StructField{{Name: "A", Type: fl, Tag: `json:"a"`}, {Name: "B", Type: reflect.TypeOf("")}})
	fmt.Println(st, st.NumField(), st.Field(0).Tag.Get("json"), st.Size())
	sv := reflect.New(st).Elem()
	sv.Field(0).SetFloat(1.5)
	sv.Field(1).SetString("x")
	fmt.Printf("%+v\n", sv.Interface())

	kinds := []any{true, 1, int8(1), uint(1), uintptr(1), float32(1), complex64(1), [1]int{}, make(chan int), func() {}, map[int]int{}, &Base{}, []int{}, "", Base{}}
	var names []string
	for _, k := range kinds {
		names = append(names, reflect.TypeOf(k).Kind().String())
	}
	fmt.Println(strings.Join(names, " "))
	fmt.Println(reflect.Ptr == reflect.Pointer, reflect.Kind(100), reflect.TypeOf(nil) == nil, reflect.RecvDir, reflect.BothDir)
	byName := []string{}
	for i := 0; i < reflect.TypeOf(&strings.Builder{}).NumMethod(); i++ {
		byName = append(byName, reflect.TypeOf(&strings.Builder{}).Method(i).Name)
	}
	fmt.Println(sort.StringsAreSorted(byName), len(byName) > 5)
}
