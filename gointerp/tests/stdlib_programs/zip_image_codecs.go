package main

import (
	"archive/zip"
	"bytes"
	"fmt"
	"image"
	"image/color"
	"image/draw"
	"image/gif"
	"image/jpeg"
	"image/png"
	"io"
	"time"
)

func main() {
	// zip: write two files, read them back
	var buf bytes.Buffer
	zw := zip.NewWriter(&buf)
	w, _ := zw.Create("hello.txt")
	io.WriteString(w, "Hello, zip! Hello, zip! Hello, zip!")
	hdr := &zip.FileHeader{Name: "dir/data.bin", Method: zip.Store, Modified: time.Date(2024, 1, 2, 3, 4, 6, 0, time.UTC)}
	w, _ = zw.CreateHeader(hdr)
	w.Write([]byte{0, 1, 2, 3})
	zw.SetComment("a comment")
	fmt.Println(zw.Close())
	zr, err := zip.NewReader(bytes.NewReader(buf.Bytes()), int64(buf.Len()))
	fmt.Println(err, len(zr.File), zr.Comment)
	for _, f := range zr.File {
		rc, err := f.Open()
		data, _ := io.ReadAll(rc)
		rc.Close()
		fmt.Printf("%s %d %d %d %q %v %v\n", f.Name, f.Method, f.UncompressedSize64, f.CRC32, data, err, f.Modified.UTC())
	}
	f, err := zr.Open("dir/data.bin")
	st, _ := f.Stat()
	fmt.Println(err, st.Name(), st.Size(), st.IsDir())
	_, err = zip.NewReader(bytes.NewReader([]byte("not a zip")), 9)
	fmt.Println(err)

	// image and color
	img := image.NewRGBA(image.Rect(0, 0, 4, 3))
	img.Set(1, 1, color.RGBA{255, 0, 0, 255})
	draw.Draw(img, image.Rect(2, 0, 4, 3), &image.Uniform{color.Gray{128}}, image.Point{}, draw.Src)
	fmt.Println(img.Bounds(), img.At(1, 1), img.At(3, 2), img.Bounds().Dx(), image.Pt(1, 2).Add(image.Pt(3, 4)))
	r, g, b, a := color.NRGBA{100, 150, 200, 128}.RGBA()
	fmt.Println(r, g, b, a, color.GrayModel.Convert(color.RGBA{10, 200, 30, 255}))
	y, cb, cr := color.RGBToYCbCr(255, 0, 0)
	fmt.Println(y, cb, cr, image.Rect(0, 0, 10, 10).Intersect(image.Rect(5, 5, 20, 20)))

	// png round trip
	var pb bytes.Buffer
	fmt.Println(png.Encode(&pb, img))
	back, format, err := image.Decode(bytes.NewReader(pb.Bytes()))
	fmt.Println(format, err, back.Bounds(), back.At(1, 1), back.At(3, 2))
	cfg, _, _ := image.DecodeConfig(bytes.NewReader(pb.Bytes()))
	fmt.Println(cfg.Width, cfg.Height, cfg.ColorModel == color.RGBAModel || cfg.ColorModel == color.NRGBAModel)
	_, err = png.Decode(bytes.NewReader([]byte("\x89PNG\r\n\x1a\nbroken")))
	fmt.Println(err)
	_, _, err = image.Decode(bytes.NewReader([]byte("plain text")))
	fmt.Println(err)

	// jpeg round trip
	grad := image.NewGray(image.Rect(0, 0, 16, 16))
	for i := 0; i < 16; i++ {
		for j := 0; j < 16; j++ {
			grad.SetGray(i, j, color.Gray{uint8(i * 16)})
		}
	}
	var jb bytes.Buffer
	fmt.Println(jpeg.Encode(&jb, grad, &jpeg.Options{Quality: 90}), jb.Len() > 100)
	jimg, err := jpeg.Decode(bytes.NewReader(jb.Bytes()))
	fmt.Println(err, jimg.Bounds(), jimg.At(8, 8))

	// gif
	pal := image.NewPaletted(image.Rect(0, 0, 2, 2), color.Palette{color.Black, color.White})
	pal.SetColorIndex(1, 1, 1)
	var gb bytes.Buffer
	fmt.Println(gif.Encode(&gb, pal, nil))
	gimg, err := gif.Decode(bytes.NewReader(gb.Bytes()))
	fmt.Println(err, gimg.At(1, 1), gimg.At(0, 0))
}
