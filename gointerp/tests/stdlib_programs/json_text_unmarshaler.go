// Types that read themselves from text (encoding.TextUnmarshaler) as JSON values and map keys.
package main

import (
	"encoding/json"
	"errors"
	"fmt"
	"net"
	"strings"
)

type Upper struct{ s string }

func (u *Upper) UnmarshalText(b []byte) error {
	if len(b) == 0 {
		return errors.New("empty text")
	}
	u.s = strings.ToUpper(string(b))
	return nil
}

type Record struct {
	IP    net.IP
	Name  Upper
	Names []Upper
	Ptr   *Upper
}

func main() {
	var r Record
	err := json.Unmarshal([]byte(`{"IP":"10.0.0.1","Name":"abc","Names":["x","y"],"Ptr":"p"}`), &r)
	fmt.Println(err, r.IP, r.Name.s, r.Names, r.Ptr.s)

	var byKey map[Upper]int
	fmt.Println(json.Unmarshal([]byte(`{"k":1,"m":2}`), &byKey), byKey[Upper{"K"}], byKey[Upper{"M"}])

	var ips map[string]net.IP
	fmt.Println(json.Unmarshal([]byte(`{"a":"::1"}`), &ips), ips["a"])

	// Text types take strings only; the method's own error comes back.
	var u Upper
	fmt.Println(json.Unmarshal([]byte(`{"Name":5}`), &Record{}))
	fmt.Println(json.Unmarshal([]byte(`""`), &u))
	var bad Record
	fmt.Println(json.Unmarshal([]byte(`{"IP":"not an ip"}`), &bad))
}
