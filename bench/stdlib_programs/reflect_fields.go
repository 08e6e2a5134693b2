// reflect: walking struct fields by tag, reading and setting them, calling a method by name.
package main

import (
	"fmt"
	"reflect"
)

type Row struct {
	ID     int     `col:"id"`
	Name   string  `col:"name"`
	Amount float64 `col:"amount"`
	Valid  bool    `col:"valid"`
}

func (r Row) Score(k int) int { return r.ID * k }

func main() {
	rows := make([]Row, 2000)
	total := 0.0
	calls := 0
	for round := 0; round < 50; round++ {
		for i := range rows {
			v := reflect.ValueOf(&rows[i]).Elem()
			t := v.Type()
			for f := 0; f < t.NumField(); f++ {
				field := v.Field(f)
				switch t.Field(f).Tag.Get("col") {
				case "id":
					field.SetInt(int64(i + round))
				case "name":
					field.SetString("row")
				case "amount":
					field.SetFloat(field.Float() + 0.5)
				case "valid":
					field.SetBool(i%2 == 0)
				}
			}
			total += v.FieldByName("Amount").Float()
			calls += int(v.MethodByName("Score").Call([]reflect.Value{reflect.ValueOf(2)})[0].Int())
		}
	}
	fmt.Println(total, calls, reflect.DeepEqual(rows[0], rows[0]))
}
