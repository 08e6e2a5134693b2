package main

import (
	"bytes"
	"encoding/json"
	"fmt"
)

func main() {
	var b bytes.Buffer
	json.HTMLEscape(&b, []byte(`{"html":"<b>Tom & Jerry</b>","ls":"a`+"\u2028"+`b"}`))
	fmt.Println(b.String())
	var t json.Token = json.Delim('{')
	fmt.Println(t, json.Delim(']').String())
}
