package main

type Animal struct{ name string }

func (a Animal) Speak() string { return a.name + " speaks" }
func (a *Animal) Rename(n string) { a.name = n }

type Dog struct {
	Animal
	breed string
}

type Speaker interface{ Speak() string }

func main() {
	d := Dog{Animal{"rex"}, "lab"}
	println(d.Speak(), d.name)
	d.Rename("max")
	println(d.Speak())
	var s Speaker = d
	println(s.Speak())
	pd := &d
	pd.Rename("bo")
	println(pd.Speak(), pd.Animal.name)
}
