package main

import (
	"errors"
	"fmt"
)

type myErr struct{ code int }

func (e *myErr) Error() string { return fmt.Sprintf("code %d", e.code) }

var errBase = errors.New("base")

func main() {
	e1 := fmt.Errorf("layer1: %w", errBase)
	e2 := fmt.Errorf("layer2: %w", e1)
	fmt.Println(e2, errors.Is(e2, errBase), errors.Is(e2, errors.New("base")), errors.Unwrap(e2) == e1)
	var me *myErr
	e3 := fmt.Errorf("wrapped: %w", &myErr{7})
	fmt.Println(errors.As(e3, &me), me.code)
	fmt.Println(errors.New("x") == errors.New("x"), errors.Is(fmt.Errorf("%w", errBase), errBase))
	defer func() {
		r := recover()
		fmt.Println("recovered:", r)
	}()
	errors.As(e3, nil)
}
