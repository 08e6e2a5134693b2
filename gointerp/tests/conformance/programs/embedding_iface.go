package main

type Namer interface{ Name() string }

type base struct{ id int }

func (b base) Name() string   { return "base" }
func (b *base) SetID(i int)   { b.id = i }
func (b base) ID() int        { return b.id }

type Logger interface{ Log(string) string }

type prefix string

func (p prefix) Log(s string) string { return string(p) + s }

type Service struct {
	base
	Logger
	label string
}

type Wrapper struct{ *Service }

func main() {
	s := &Service{label: "svc", Logger: prefix("> ")}
	s.SetID(7)
	var n Namer = s
	println(n.Name(), s.ID(), s.Log("hi"))
	var l Logger = s
	println(l.Log("via iface"))
	w := Wrapper{s}
	var n2 Namer = w
	println(n2.Name(), w.ID(), w.label)
	type idGetter interface{ ID() int }
	var ig idGetter = *s
	s.SetID(9)
	println(ig.ID(), s.ID())
}
