package main

import (
	"bytes"
	"encoding/xml"
	"fmt"
	"io"
	"os"
	"strings"
)

type Celsius float64

func (c Celsius) MarshalText() ([]byte, error) { return []byte(fmt.Sprintf("%.1fC", float64(c))), nil }
func (c *Celsius) UnmarshalText(b []byte) error {
	var f float64
	_, err := fmt.Sscanf(string(b), "%fC", &f)
	*c = Celsius(f)
	return err
}

type Point struct{ X, Y int }

func (p Point) MarshalXML(e *xml.Encoder, start xml.StartElement) error {
	return e.EncodeElement(fmt.Sprintf("%d,%d", p.X, p.Y), start)
}

func (p *Point) UnmarshalXML(d *xml.Decoder, start xml.StartElement) error {
	var s string
	if err := d.DecodeElement(&s, &start); err != nil {
		return err
	}
	_, err := fmt.Sscanf(s, "%d,%d", &p.X, &p.Y)
	return err
}

type Station struct {
	XMLName xml.Name  `xml:"urn:weather station"`
	ID      string    `xml:"id,attr"`
	Active  bool      `xml:"active,attr,omitempty"`
	Name    string    `xml:"name"`
	Temps   []Celsius `xml:"readings>temp"`
	Where   Point     `xml:"where"`
	Note    string    `xml:",chardata"`
	Extra   string    `xml:",innerxml"`
	Skip    string    `xml:"-"`
	Empty   string    `xml:"empty,omitempty"`
	Ptr     *int      `xml:"ptr"`
	Other   []xml.Attr `xml:",any,attr"`
}

type Catalog struct {
	XMLName xml.Name `xml:"catalog"`
	Books   []struct {
		ID     string  `xml:"id,attr"`
		Title  string  `xml:"title"`
		Price  float64 `xml:"price"`
		Author []string `xml:"author"`
	} `xml:"book"`
	Rest []xml.Name `xml:",any"`
}

func main() {
	n := 7
	s := Station{ID: "s1", Active: true, Name: "Kew & Co <1>", Temps: []Celsius{12.5, -3}, Where: Point{3, 4}, Note: "plain", Skip: "x", Ptr: &n,
		Other: []xml.Attr{{Name: xml.Name{Local: "lang"}, Value: "en"}}}
	out, err := xml.MarshalIndent(s, "", "  ")
	fmt.Println(string(out), err)
	out, _ = xml.Marshal(s)
	fmt.Println(string(out))

	var back Station
	err = xml.Unmarshal(out, &back)
	fmt.Printf("%v %s %v %v %v %q %d %v\n", err, back.Name, back.Temps, back.Where, back.Active, back.Note, *back.Ptr, back.Other)

	doc := `<?xml version="1.0"?>
<catalog>
  <book id="b1"><title>Go</title><price>29.99</price><author>A</author><author>B</author></book>
  <book id="b2"><title>XML &amp; You</title><price>5</price></book>
  <magazine/><journal x="1"/>
</catalog>`
	var c Catalog
	fmt.Println(xml.Unmarshal([]byte(doc), &c))
	for _, b := range c.Books {
		fmt.Println(b.ID, b.Title, b.Price, b.Author)
	}
	fmt.Println(c.Rest)

	// Tokens, with the decoder's errors.
	d := xml.NewDecoder(strings.NewReader(`<r xmlns:h="urn:h" a='1'><h:t>x&lt;y</h:t><![CDATA[<raw>]]><!--c--><?target data?><!DOCTYPE r></r>`))
	for {
		tok, err := d.Token()
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Println("error:", err)
			break
		}
		switch t := tok.(type) {
		case xml.StartElement:
			fmt.Println("start", t.Name.Space, t.Name.Local, t.Attr)
		case xml.EndElement:
			fmt.Println("end", t.Name.Local)
		case xml.CharData:
			fmt.Printf("chardata %q\n", string(t))
		case xml.Comment:
			fmt.Printf("comment %q\n", string(t))
		case xml.ProcInst:
			fmt.Println("procinst", t.Target, string(t.Inst))
		case xml.Directive:
			fmt.Printf("directive %q\n", string(t))
		}
	}
	for _, bad := range []string{"<a><b></a>", "<a", "<a x=1></a>", "<a>&bogus;</a>", "", "<a></a><b>"} {
		var v struct{}
		fmt.Printf("%q: %v\n", bad, xml.Unmarshal([]byte(bad), &v))
	}
	var i int
	fmt.Println(xml.Unmarshal([]byte("<n>abc</n>"), &i))
	fmt.Println(xml.Unmarshal([]byte("<n>1</n>"), i))
	_, err = xml.Marshal(make(chan int))
	fmt.Println(err)
	_, err = xml.Marshal(map[string]int{"a": 1})
	fmt.Println(err)

	// The encoder writes tokens too.
	var buf bytes.Buffer
	e := xml.NewEncoder(&buf)
	e.Indent("", " ")
	start := xml.StartElement{Name: xml.Name{Local: "list"}, Attr: []xml.Attr{{Name: xml.Name{Local: "n"}, Value: "2"}}}
	e.EncodeToken(start)
	e.EncodeElement(42, xml.StartElement{Name: xml.Name{Local: "item"}})
	e.EncodeToken(xml.CharData("a&b"))
	e.EncodeToken(xml.Comment("note"))
	e.EncodeToken(start.End())
	fmt.Println(e.Flush(), buf.String())
	fmt.Println(e.EncodeToken(xml.EndElement{Name: xml.Name{Local: "x"}}))
	xml.EscapeText(os.Stdout, []byte(`<"a" & 'b'>`))
	fmt.Println()
	fmt.Println(xml.Header == "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
}
