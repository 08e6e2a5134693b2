package main

import (
	"bytes"
	"fmt"
	"hash/crc32"
	"image"
	"image/color"
	"image/draw"
	"image/jpeg"
	"image/png"
)

func gradient(w, h int) *image.NRGBA {
	img := image.NewNRGBA(image.Rect(0, 0, w, h))
	for y := 0; y < h; y++ {
		for x := 0; x < w; x++ {
			img.Set(x, y, color.NRGBA{uint8(x * 255 / w), uint8(y * 255 / h), uint8((x ^ y) * 8), uint8(255 - x*3)})
		}
	}
	return img
}

func sum(img image.Image) (uint64, uint32) {
	var s uint64
	h := crc32.NewIEEE()
	b := img.Bounds()
	for y := b.Min.Y; y < b.Max.Y; y++ {
		for x := b.Min.X; x < b.Max.X; x++ {
			r, g, bb, a := img.At(x, y).RGBA()
			s += uint64(r) + uint64(g)*3 + uint64(bb)*5 + uint64(a)*7
			fmt.Fprint(h, r, g, bb, a)
		}
	}
	return s, h.Sum32()
}

func roundTripPNG(label string, img image.Image, enc *png.Encoder) {
	var buf bytes.Buffer
	if err := enc.Encode(&buf, img); err != nil {
		fmt.Println(label, "encode:", err)
		return
	}
	cfg, format, err := image.DecodeConfig(bytes.NewReader(buf.Bytes()))
	fmt.Println(label, "config:", format, cfg.Width, cfg.Height, fmt.Sprintf("%T", cfg.ColorModel), err)
	out, format, err := image.Decode(bytes.NewReader(buf.Bytes()))
	if err != nil {
		fmt.Println(label, "decode:", err)
		return
	}
	s1, c1 := sum(img)
	s2, c2 := sum(out)
	fmt.Printf("%s %s %T %v same=%v %d %08x\n", label, format, out, out.Bounds(), s1 == s2 && c1 == c2, s2, c2)
}

func main() {
	grad := gradient(37, 23)
	roundTripPNG("nrgba", grad, &png.Encoder{})
	roundTripPNG("nrgba-best", grad, &png.Encoder{CompressionLevel: png.BestCompression})
	roundTripPNG("nrgba-none", grad, &png.Encoder{CompressionLevel: png.NoCompression})

	gray := image.NewGray(image.Rect(0, 0, 19, 7))
	for i := range gray.Pix {
		gray.Pix[i] = uint8(i * 7)
	}
	roundTripPNG("gray", gray, &png.Encoder{})
	g16 := image.NewGray16(image.Rect(0, 0, 5, 5))
	for i := range g16.Pix {
		g16.Pix[i] = uint8(i * 31)
	}
	roundTripPNG("gray16", g16, &png.Encoder{})
	rgba64 := image.NewRGBA64(image.Rect(0, 0, 6, 4))
	for i := range rgba64.Pix {
		rgba64.Pix[i] = uint8(i*13 + 1)
	}
	roundTripPNG("rgba64", rgba64, &png.Encoder{})
	opaque := image.NewRGBA(image.Rect(0, 0, 8, 8))
	draw.Draw(opaque, opaque.Bounds(), image.NewUniform(color.RGBA{10, 200, 30, 255}), image.Point{}, draw.Src)
	roundTripPNG("opaque", opaque, &png.Encoder{})
	pal := image.NewPaletted(image.Rect(0, 0, 9, 3), color.Palette{color.Black, color.RGBA{255, 0, 0, 255}, color.NRGBA{0, 0, 255, 128}})
	for i := range pal.Pix {
		pal.Pix[i] = uint8(i % 3)
	}
	roundTripPNG("paletted", pal, &png.Encoder{})
	sub := grad.SubImage(image.Rect(5, 3, 20, 11))
	roundTripPNG("subimage", sub, &png.Encoder{})

	// errors
	var buf bytes.Buffer
	png.Encode(&buf, grad)
	data := buf.Bytes()
	_, err := png.Decode(bytes.NewReader(data[:len(data)/2]))
	fmt.Println("truncated png:", err)
	_, err = png.Decode(bytes.NewReader([]byte("not a png file at all")))
	fmt.Println("bad signature:", err)
	bad := append([]byte(nil), data...)
	bad[20] ^= 1 // inside IHDR, so its CRC no longer matches
	_, err = png.Decode(bytes.NewReader(bad))
	fmt.Println("bad crc:", err)
	_, _, err = image.Decode(bytes.NewReader([]byte("GIF89a....")))
	fmt.Println("unknown format:", err, err == image.ErrFormat)
	err = png.Encode(&buf, image.NewRGBA(image.Rect(0, 0, 0, 5)))
	fmt.Println("empty image:", err)

	// jpeg
	src := gradient(40, 24)
	for _, q := range []int{10, 75, 100} {
		var jb bytes.Buffer
		if err := jpeg.Encode(&jb, src, &jpeg.Options{Quality: q}); err != nil {
			fmt.Println("jpeg encode:", err)
			continue
		}
		out, format, err := image.Decode(bytes.NewReader(jb.Bytes()))
		if err != nil {
			fmt.Println("jpeg decode:", err)
			continue
		}
		var diff, n int
		b := src.Bounds()
		for y := b.Min.Y; y < b.Max.Y; y++ {
			for x := b.Min.X; x < b.Max.X; x++ {
				r1, g1, b1, _ := color.RGBAModel.Convert(src.At(x, y)).RGBA()
				r2, g2, b2, _ := out.At(x, y).RGBA()
				d := abs(int(r1>>8)-int(r2>>8)) + abs(int(g1>>8)-int(g2>>8)) + abs(int(b1>>8)-int(b2>>8))
				diff += d
				n += 3
			}
		}
		s, c := sum(out)
		fmt.Printf("jpeg q=%d %s %T %v meanerr<24=%v %d %08x\n", q, format, out, out.Bounds(), diff/n < 24, s, c)
		cfg, err := jpeg.DecodeConfig(bytes.NewReader(jb.Bytes()))
		fmt.Println("  config", cfg.Width, cfg.Height, cfg.ColorModel == color.YCbCrModel, err)
	}
	var gb bytes.Buffer
	jpeg.Encode(&gb, gray, nil)
	gout, _ := jpeg.Decode(bytes.NewReader(gb.Bytes()))
	s, c := sum(gout)
	fmt.Printf("jpeg gray %T %v %d %08x\n", gout, gout.Bounds(), s, c)
	jdata := gb.Bytes()
	_, err = jpeg.Decode(bytes.NewReader(jdata[:len(jdata)/2]))
	fmt.Println("truncated jpeg:", err)
	_, err = jpeg.Decode(bytes.NewReader([]byte{0xff, 0xd8, 0xff, 0x00, 1, 2, 3}))
	fmt.Println("corrupt jpeg:", err)

	// draw
	dst := image.NewRGBA(image.Rect(0, 0, 6, 6))
	draw.Draw(dst, dst.Bounds(), &image.Uniform{color.RGBA{0, 0, 255, 255}}, image.Point{}, draw.Src)
	draw.Draw(dst, image.Rect(2, 2, 5, 5), &image.Uniform{color.NRGBA{255, 0, 0, 128}}, image.Point{}, draw.Over)
	mask := image.NewAlpha(image.Rect(0, 0, 6, 6))
	for i := range mask.Pix {
		mask.Pix[i] = uint8(i * 7)
	}
	draw.DrawMask(dst, image.Rect(0, 0, 3, 6), grad, image.Pt(10, 10), mask, image.Point{}, draw.Over)
	draw.DrawMask(dst, image.Rect(3, 0, 6, 3), grad, image.Pt(1, 1), mask, image.Pt(1, 1), draw.Src)
	fmt.Println(dst.Pix)
	pdst := image.NewPaletted(image.Rect(0, 0, 4, 2), color.Palette{color.Black, color.White, color.RGBA{255, 0, 0, 255}})
	draw.FloydSteinberg.Draw(pdst, pdst.Bounds(), grad, image.Pt(5, 5))
	fmt.Println(pdst.Pix)
	draw.Draw(pdst, pdst.Bounds(), grad, image.Pt(5, 5), draw.Src)
	fmt.Println(pdst.Pix)
	ycc := image.NewYCbCr(image.Rect(0, 0, 4, 4), image.YCbCrSubsampleRatio444)
	for i := range ycc.Y {
		ycc.Y[i], ycc.Cb[i], ycc.Cr[i] = uint8(i*16), uint8(128+i), uint8(128-i)
	}
	rgb := image.NewRGBA(ycc.Bounds())
	draw.Draw(rgb, rgb.Bounds(), ycc, image.Point{}, draw.Src)
	fmt.Println(rgb.Pix[:24])
}

func abs(x int) int {
	if x < 0 {
		return -x
	}
	return x
}
