// errors.As asks an error with its own As method.
package main

import (
	"errors"
	"fmt"
)

type Temporary struct{ Msg string }

func (t *Temporary) Error() string { return "temporary: " + t.Msg }

type Multi struct{ errs []error }

func (m Multi) Error() string { return "multi" }

func (m Multi) As(target any) bool {
	for _, e := range m.errs {
		if errors.As(e, target) {
			return true
		}
	}
	return false
}

func main() {
	var err error = Multi{[]error{errors.New("plain"), &Temporary{"disk"}}}
	var tmp *Temporary
	fmt.Println(errors.As(err, &tmp))
	if tmp != nil {
		fmt.Println(tmp.Msg)
	}
	var other *Multi
	fmt.Println(errors.As(fmt.Errorf("wrap: %w", err), &tmp), tmp.Error())
	fmt.Println(errors.As(errors.New("x"), &other))
}
