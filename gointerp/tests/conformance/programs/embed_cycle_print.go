// Types that embed each other through a pointer.
package main

import "fmt"

type T1 struct{ T2 }
type T2 struct{ *T1 }

func main() {
	var t T1
	fmt.Println(t)
	fmt.Printf("%v %+v\n", t, t)
	t.T1 = &T1{}
	fmt.Println(t.T1.T1 == nil)
	fmt.Println(t == t)
}
