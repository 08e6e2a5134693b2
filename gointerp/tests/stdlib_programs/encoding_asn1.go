package main

import (
	"crypto/x509/pkix"
	"encoding/asn1"
	"fmt"
	"math/big"
	"time"
)

type Inner struct {
	A int
	B string `asn1:"utf8"`
}

type Record struct {
	N     int64
	Big   *big.Int
	Flag  bool
	OID   asn1.ObjectIdentifier
	When  time.Time `asn1:"generalized"`
	UTC   time.Time
	Bits  asn1.BitString
	Raw   asn1.RawValue
	List  []int
	In    Inner
	Opt   int `asn1:"optional,explicit,tag:0"`
	Name  string `asn1:"printable"`
	IA5   string `asn1:"ia5"`
	Enum  asn1.Enumerated
	Bytes []byte
	Set   []string `asn1:"set"`
	Def   int      `asn1:"optional,default:7"`
	Impl  int      `asn1:"tag:3"`
	Rest  asn1.RawContent
}

type WithRaw struct {
	Raw  asn1.RawContent
	A, B int
}

func main() {
	r := Record{N: -129, Big: big.NewInt(1 << 40), Flag: true, OID: asn1.ObjectIdentifier{1, 2, 840, 113549},
		When: time.Date(2024, 5, 6, 7, 8, 9, 0, time.UTC), UTC: time.Date(1999, 12, 31, 23, 59, 59, 0, time.FixedZone("x", 3600)),
		Bits: asn1.BitString{Bytes: []byte{0xa0}, BitLength: 3},
		Raw:  asn1.RawValue{Tag: asn1.TagNull}, List: []int{1, 2, 3}, In: Inner{7, "héllo"}, Opt: 5, Name: "Abc", IA5: "a@b",
		Enum: 3, Bytes: []byte{1, 2}, Set: []string{"x", "y"}, Def: 7, Impl: 9}
	der, err := asn1.Marshal(r)
	fmt.Printf("%x %v\n", der, err)
	var back Record
	rest, err := asn1.Unmarshal(der, &back)
	fmt.Println(len(rest), err)
	fmt.Println(back.N, back.Big, back.Flag, back.OID, back.When, back.UTC, back.Bits.At(0), back.Bits.At(1), back.Bits.RightAlign())
	fmt.Println(back.List, back.In, back.Opt, back.Name, back.IA5, back.Enum, back.Bytes, back.Set, back.Def, back.Impl, back.Raw.Tag)
	fmt.Println(back.OID.Equal(r.OID), back.OID.String())

	// Plain values, and the errors of bad input.
	for _, v := range []any{0, 127, 128, -1, -128, -129, int64(1) << 62, true, "printable", "utf8 ü", []byte{}, asn1.NullRawValue,
		asn1.ObjectIdentifier{2, 5, 4, 3}, new(big.Int).Lsh(big.NewInt(1), 100), asn1.Enumerated(-1), []bool{true}} {
		b, err := asn1.Marshal(v)
		fmt.Printf("%T %x %v\n", v, b, err)
	}
	b, err := asn1.MarshalWithParams("tagged", "tag:5,explicit")
	fmt.Printf("%x %v\n", b, err)
	_, err = asn1.Marshal(asn1.ObjectIdentifier{3})
	fmt.Println(err)
	_, err = asn1.Marshal(make(chan int))
	fmt.Println(err)
	_, err = asn1.MarshalWithParams("ü", "printable")
	fmt.Println(err)

	var x int
	var s string
	var oid asn1.ObjectIdentifier
	var t time.Time
	var wr WithRaw
	var bs asn1.BitString
	for _, c := range []struct {
		in  []byte
		out any
	}{
		{[]byte{0x02, 0x05, 1}, &x},
		{[]byte{0x04, 0x01, 1}, &x},
		{[]byte{0x02, 0x02, 0x00, 0x01}, &x},
		{[]byte{0x02, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, &x},
		{[]byte{0x02, 0x00}, &x},
		{[]byte{0x13, 0x02, 'a', '*'}, &s},
		{[]byte{0x0c, 0x02, 0xff, 0xfe}, &s},
		{[]byte{0x06, 0x03, 0x55, 0x04, 0x03}, &oid},
		{[]byte{0x06, 0x00}, &oid},
		{[]byte{0x17, 0x0d, '9', '9', '1', '2', '3', '1', '2', '3', '5', '9', '5', '9', 'Z'}, &t},
		{[]byte{0x17, 0x03, '9', '9', '1'}, &t},
		{[]byte{0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02}, &wr},
		{[]byte{0x30, 0x03, 0x02, 0x01, 0x01}, &wr},
		{[]byte{0x03, 0x02, 0x07, 0x80}, &bs},
		{[]byte{0x03, 0x02, 0x08, 0x80}, &bs},
		{[]byte{0x02, 0x01, 0x05, 0xff}, &x},
		{[]byte{0x02, 0x81, 0x01, 0x05}, &x},
		{[]byte{0x02, 0x01, 0x05}, x},
		{[]byte{0x02, 0x01, 0x05}, nil},
	} {
		rest, err := asn1.Unmarshal(c.in, c.out)
		fmt.Println(len(rest), err)
	}
	fmt.Println(x, s, oid, t, wr.A, wr.B, wr.Raw, bs)

	var raw asn1.RawValue
	asn1.Unmarshal([]byte{0xa3, 0x03, 0x02, 0x01, 0x09}, &raw)
	fmt.Println(raw.Class, raw.Tag, raw.IsCompound, raw.Bytes, raw.FullBytes)
	var tagged int
	_, err = asn1.UnmarshalWithParams([]byte{0xa3, 0x03, 0x02, 0x01, 0x09}, &tagged, "explicit,tag:3")
	fmt.Println(tagged, err)

	// Names of certificates, as the pkix package builds and prints them.
	var n pkix.Name
	n.CommonName = "example.com"
	n.Organization = []string{"Org, Inc."}
	n.Country = []string{"US"}
	n.SerialNumber = "42"
	n.ExtraNames = []pkix.AttributeTypeAndValue{{Type: asn1.ObjectIdentifier{1, 2, 3}, Value: "extra"}}
	seq := n.ToRDNSequence()
	fmt.Println(seq.String())
	d2, err := asn1.Marshal(seq)
	fmt.Printf("%x %v\n", d2, err)
	var seq2 pkix.RDNSequence
	_, err = asn1.Unmarshal(d2, &seq2)
	var n2 pkix.Name
	n2.FillFromRDNSequence(&seq2)
	fmt.Println(err, n2.CommonName, n2.Organization, n2.String(), len(n2.Names))
}
