package main

import (
	"fmt"
	"reflect"
	"sort"
	"strings"
)

type Inner struct {
	N    int
	Vals []float64
}

type Record struct {
	Name   string `db:"name"`
	Age    int    `db:"age"`
	Score  float64
	Inner  Inner
	Ptr    *Inner
	Labels map[string]int
	Any    any
	secret string
}

func (r Record) Greeting(prefix string) string { return prefix + " " + r.Name }
func (r *Record) Birthday(years ...int) int {
	for _, y := range years {
		r.Age += y
	}
	return r.Age
}

type Temp float64

func (t Temp) String() string { return fmt.Sprintf("%.1f°", float64(t)) }

// fill sets each exported field from a map of texts by its db tag, the way a row binder does.
func fill(dst any, row map[string]string) {
	v := reflect.ValueOf(dst).Elem()
	t := v.Type()
	for i := 0; i < t.NumField(); i++ {
		col := t.Field(i).Tag.Get("db")
		text, ok := row[col]
		if col == "" || !ok {
			continue
		}
		f := v.Field(i)
		switch f.Kind() {
		case reflect.String:
			f.SetString(text)
		case reflect.Int:
			n := 0
			fmt.Sscan(text, &n)
			f.SetInt(int64(n))
		}
	}
}

func main() {
	r := Record{Name: "Ada", Age: 36, Score: 9.5, Inner: Inner{1, []float64{1, 2}}, Labels: map[string]int{"x": 1}, Any: 42, secret: "s"}
	v := reflect.ValueOf(r)
	fmt.Println(v.Kind(), v.Type(), v.NumField(), v.CanSet(), v.CanAddr(), v.Field(0).CanSet())
	for i := 0; i < v.NumField(); i++ {
		f := v.Field(i)
		fmt.Printf("%s: %v (%s) canInterface=%v\n", v.Type().Field(i).Name, f, f.Kind(), f.CanInterface())
	}
	fmt.Println(v.Field(6).Elem().Kind(), v.Field(6).Elem().Int(), v.Field(4).IsNil(), v.Field(7).String(), v.Field(3).Field(1).Index(1).Float())

	// Setting through a pointer.
	p := reflect.ValueOf(&r).Elem()
	p.FieldByName("Name").SetString("Grace")
	p.Field(1).SetInt(85)
	p.Field(2).SetFloat(7.25)
	p.Field(3).Field(0).SetInt(5)
	p.Field(3).Field(1).Index(0).SetFloat(100)
	p.Field(4).Set(reflect.New(reflect.TypeOf(Inner{})))
	p.Field(4).Elem().Field(0).SetInt(77)
	p.Field(5).SetMapIndex(reflect.ValueOf("y"), reflect.ValueOf(2))
	p.Field(5).SetMapIndex(reflect.ValueOf("x"), reflect.Value{})
	p.Field(6).Set(reflect.ValueOf("now a string"))
	fmt.Printf("%+v %+v\n", r.Inner, *r.Ptr)
	fmt.Println(r.Name, r.Age, r.Score, r.Labels, r.Any, r.secret)
	fmt.Println(p.Field(0).CanSet(), p.Field(7).CanSet(), p.Field(7).CanAddr(), p.Field(3).Field(1).CanSet())
	fmt.Println(p.Field(1).Addr().Interface().(*int) == &r.Age)

	fill(&r, map[string]string{"name": "Linus", "age": "54"})
	fmt.Println(r.Name, r.Age)

	// Methods and calls.
	g := v.MethodByName("Greeting")
	fmt.Println(g.Kind(), g.Type(), g.Call([]reflect.Value{reflect.ValueOf("hello")})[0])
	b := reflect.ValueOf(&r).MethodByName("Birthday")
	fmt.Println(b.Type(), b.Call([]reflect.Value{reflect.ValueOf(1), reflect.ValueOf(2)})[0].Int(), r.Age)
	fmt.Println(b.CallSlice([]reflect.Value{reflect.ValueOf([]int{10})})[0].Int(), reflect.ValueOf(&r).NumMethod(), v.NumMethod())
	fmt.Println(reflect.ValueOf(&r).Elem().MethodByName("Birthday").IsValid(), v.MethodByName("Birthday").IsValid())
	m := reflect.TypeOf(r).Method(0)
	fmt.Println(m.Name, m.Func.Call([]reflect.Value{reflect.ValueOf(r), reflect.ValueOf("hi")})[0])
	fn := reflect.ValueOf(strings.Repeat)
	fmt.Println(fn.Call([]reflect.Value{reflect.ValueOf("ab"), reflect.ValueOf(3)})[0].String())
	sprintf := reflect.ValueOf(fmt.Sprintf)
	fmt.Println(sprintf.Call([]reflect.Value{reflect.ValueOf("%d-%s"), reflect.ValueOf(1), reflect.ValueOf("x")})[0])
	fmt.Println(reflect.ValueOf(Temp(21.5)).MethodByName("String").Call(nil)[0], reflect.ValueOf(Temp(3)))

	// MakeFunc: a generic swap and a counting wrapper.
	swap := func(in []reflect.Value) []reflect.Value { return []reflect.Value{in[1], in[0]} }
	var intSwap func(int, int) (int, int)
	reflect.ValueOf(&intSwap).Elem().Set(reflect.MakeFunc(reflect.TypeOf(intSwap), swap))
	var strSwap func(string, string) (string, string)
	reflect.ValueOf(&strSwap).Elem().Set(reflect.MakeFunc(reflect.TypeOf(strSwap), swap))
	fmt.Println(intSwap(1, 2))
	fmt.Println(strSwap("a", "b"))

	// Slices.
	s := reflect.MakeSlice(reflect.TypeOf([]string{}), 2, 5)
	s.Index(0).SetString("a")
	s = reflect.Append(s, reflect.ValueOf("c"), reflect.ValueOf("d"))
	s = reflect.AppendSlice(s, reflect.ValueOf([]string{"e"}))
	fmt.Println(s.Len(), s.Cap(), s.Interface(), s.Slice(1, 3), s.Slice3(0, 1, 2).Cap())
	ints := []int{5, 2, 8, 1}
	sw := reflect.Swapper(ints)
	sw(0, 3)
	fmt.Println(ints)
	dst := reflect.MakeSlice(reflect.TypeOf([]int{}), 3, 3)
	fmt.Println(reflect.Copy(dst, reflect.ValueOf(ints)), dst)
	bs := make([]byte, 4)
	fmt.Println(reflect.Copy(reflect.ValueOf(bs), reflect.ValueOf("hey")), string(bs[:3]), reflect.ValueOf(bs).Bytes()[0])
	arr := [4]int{1, 2, 3, 4}
	av := reflect.ValueOf(&arr).Elem()
	av.Index(2).SetInt(30)
	fmt.Println(arr, av.Slice(1, 3), av.Len(), reflect.ValueOf(arr).Index(3))
	sl := reflect.ValueOf(&ints).Elem()
	sl.SetLen(2)
	fmt.Println(ints, sl.Cap(), reflect.Indirect(reflect.ValueOf(&ints)).Len(), reflect.Indirect(reflect.ValueOf(3)).Int())
	str := reflect.ValueOf("héllo")
	fmt.Println(str.Len(), str.Index(1).Uint(), str.Slice(0, 3))

	// Maps.
	mv := reflect.MakeMap(reflect.TypeOf(map[string][]int{}))
	mv.SetMapIndex(reflect.ValueOf("b"), reflect.ValueOf([]int{2}))
	mv.SetMapIndex(reflect.ValueOf("a"), reflect.ValueOf([]int{1, 1}))
	keys := mv.MapKeys()
	sort.Slice(keys, func(i, j int) bool { return keys[i].String() < keys[j].String() })
	fmt.Println(mv.Len(), keys, mv.MapIndex(reflect.ValueOf("a")), mv.MapIndex(reflect.ValueOf("zz")).IsValid())
	var entries []string
	for it := mv.MapRange(); it.Next(); {
		entries = append(entries, fmt.Sprint(it.Key(), "=", it.Value()))
	}
	sort.Strings(entries)
	fmt.Println(entries)
	it := reflect.ValueOf(map[int]bool{7: true}).MapRange()
	k := reflect.New(reflect.TypeOf(0)).Elem()
	for it.Next() {
		k.SetIterKey(it)
	}
	fmt.Println(k.Int())

	// Channels.
	ch := reflect.MakeChan(reflect.TypeOf(make(chan int)), 2)
	ch.Send(reflect.ValueOf(4))
	fmt.Println(ch.Len(), ch.Cap(), ch.TrySend(reflect.ValueOf(5)), ch.TrySend(reflect.ValueOf(6)))
	x, ok := ch.Recv()
	fmt.Println(x, ok)
	chosen, recv, recvOK := reflect.Select([]reflect.SelectCase{
		{Dir: reflect.SelectRecv, Chan: reflect.ValueOf(make(chan int))},
		{Dir: reflect.SelectRecv, Chan: ch},
	})
	fmt.Println(chosen, recv, recvOK)
	chosen, _, _ = reflect.Select([]reflect.SelectCase{{Dir: reflect.SelectRecv, Chan: ch}, {Dir: reflect.SelectDefault}})
	fmt.Println(chosen)
	ch.Close()
	x, ok = ch.TryRecv()
	fmt.Println(x, ok)

	// Conversions, zero values, New.
	fmt.Println(reflect.ValueOf(65).Convert(reflect.TypeOf("")), reflect.ValueOf("hi").Convert(reflect.TypeOf([]byte(nil))), reflect.ValueOf(3.9).Convert(reflect.TypeOf(int8(0))))
	fmt.Println(reflect.ValueOf(Temp(1.5)).Convert(reflect.TypeOf(0.0)).Interface(), reflect.ValueOf(2.5).Convert(reflect.TypeOf(Temp(0))), reflect.ValueOf(int64(300)).Convert(reflect.TypeOf(uint8(0))))
	fmt.Println(reflect.ValueOf([]rune("hé")).Convert(reflect.TypeOf("")), reflect.ValueOf("hé").Convert(reflect.TypeOf([]rune(nil))).Len(), reflect.ValueOf(1).CanConvert(reflect.TypeOf("")))
	fmt.Println(reflect.Zero(reflect.TypeOf(r)).Interface().(Record).Age, reflect.Zero(reflect.TypeOf(0)).IsZero(), reflect.ValueOf(r).IsZero(), reflect.ValueOf(Record{}).IsZero())
	fmt.Println(reflect.ValueOf([2]any{nil, 0}).IsZero(), reflect.ValueOf(struct{ A any }{}).IsZero(), reflect.ValueOf(0.0).IsZero(), reflect.ValueOf(-1 * 0.0).IsZero())
	np := reflect.New(reflect.TypeOf(Inner{}))
	np.Elem().FieldByName("N").SetInt(3)
	fmt.Printf("%+v %v %v\n", np.Elem().Interface(), np.Kind(), np.Type())
	var nilMap map[string]int
	var nilPtr *Inner
	var iface any
	fmt.Println(reflect.ValueOf(nilMap).IsNil(), reflect.ValueOf(nilPtr).IsNil(), reflect.ValueOf(&iface).Elem().IsNil(), reflect.ValueOf(&iface).Elem().Kind(), reflect.ValueOf(nilPtr).Elem().IsValid())
	fmt.Println(reflect.ValueOf(int8(0)).OverflowInt(200), reflect.ValueOf(uint16(0)).OverflowUint(70000), reflect.ValueOf(float32(0)).OverflowFloat(1e39), reflect.ValueOf(0).CanInt(), reflect.ValueOf(0).CanUint())

	// DeepEqual.
	type node struct {
		V    int
		Next *node
	}
	a1 := &node{V: 1}
	a1.Next = a1
	a2 := &node{V: 1}
	a2.Next = a2
	fmt.Println(reflect.DeepEqual(a1, a2), reflect.DeepEqual([]int{}, []int(nil)), reflect.DeepEqual(map[int][]string{1: {"a"}}, map[int][]string{1: {"a"}}))
	fmt.Println(reflect.DeepEqual(r, r), reflect.DeepEqual(1, int64(1)), reflect.DeepEqual(nil, nil), reflect.DeepEqual([]any{1, "a", nil}, []any{1, "a", nil}), reflect.DeepEqual(func() {}, func() {}))

	// fmt shows the value a reflect.Value holds.
	fmt.Printf("%v %d %s %T %v\n", reflect.ValueOf(42), reflect.ValueOf(7), reflect.ValueOf("s"), reflect.ValueOf(1), reflect.Value{})
	fmt.Println(reflect.ValueOf(Inner{2, nil}), reflect.ValueOf(&r).Elem().Field(7), reflect.ValueOf(1.5).String())
}
