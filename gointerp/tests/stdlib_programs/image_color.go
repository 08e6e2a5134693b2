package main

import (
	"fmt"
	"image"
	"image/color"
	"image/color/palette"
)

func main() {
	cols := []color.Color{
		color.RGBA{200, 100, 50, 255},
		color.RGBA{100, 50, 25, 128},
		color.NRGBA{200, 100, 50, 128},
		color.NRGBA64{0xffff, 0x8000, 0x1234, 0x4000},
		color.RGBA64{0x1234, 0x5678, 0x9abc, 0xdef0},
		color.Gray{77},
		color.Gray16{0xabcd},
		color.Alpha{99},
		color.Alpha16{0x4321},
		color.YCbCr{120, 90, 200},
		color.NYCbCrA{color.YCbCr{30, 140, 100}, 77},
		color.CMYK{10, 200, 30, 40},
		color.Black, color.White, color.Transparent, color.Opaque,
	}
	models := []struct {
		name string
		m    color.Model
	}{
		{"RGBA", color.RGBAModel}, {"RGBA64", color.RGBA64Model}, {"NRGBA", color.NRGBAModel},
		{"NRGBA64", color.NRGBA64Model}, {"Alpha", color.AlphaModel}, {"Alpha16", color.Alpha16Model},
		{"Gray", color.GrayModel}, {"Gray16", color.Gray16Model}, {"YCbCr", color.YCbCrModel},
		{"NYCbCrA", color.NYCbCrAModel}, {"CMYK", color.CMYKModel},
	}
	for _, c := range cols {
		r, g, b, a := c.RGBA()
		fmt.Printf("%T%v rgba=%d,%d,%d,%d\n", c, c, r, g, b, a)
		for _, m := range models {
			fmt.Printf("  %s=%v", m.name, m.m.Convert(c))
		}
		fmt.Println()
	}
	for _, rgb := range [][3]uint8{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {12, 200, 99}, {250, 3, 128}} {
		y, cb, cr := color.RGBToYCbCr(rgb[0], rgb[1], rgb[2])
		r, g, b := color.YCbCrToRGB(y, cb, cr)
		c, m, yy, k := color.RGBToCMYK(rgb[0], rgb[1], rgb[2])
		r2, g2, b2 := color.CMYKToRGB(c, m, yy, k)
		fmt.Println("ycbcr", rgb, y, cb, cr, "->", r, g, b, "cmyk", c, m, yy, k, "->", r2, g2, b2)
	}
	p := color.Palette{color.Black, color.White, color.RGBA{255, 0, 0, 255}, color.RGBA{0, 0, 255, 255}}
	for _, c := range []color.Color{color.RGBA{200, 30, 30, 255}, color.Gray{100}, color.Gray{200}, color.RGBA{10, 10, 180, 255}} {
		fmt.Println("palette", c, p.Index(c), p.Convert(c))
	}
	fmt.Println("plan9", len(palette.Plan9), palette.Plan9[37], "websafe", len(palette.WebSafe), palette.WebSafe[100])
	fmt.Println(color.Palette(palette.Plan9).Index(color.RGBA{123, 45, 67, 255}), color.Palette(palette.WebSafe).Index(color.RGBA{123, 45, 67, 255}))

	// geometry
	r := image.Rect(10, 20, 2, 4)
	fmt.Println(r, r.Dx(), r.Dy(), r.Size(), r.Empty())
	s := image.Rect(5, 5, 15, 15)
	fmt.Println(r.Intersect(s), r.Union(s), r.Overlaps(s), image.Pt(3, 7).In(r), r.Inset(2), r.Add(image.Pt(1, 1)))
	fmt.Println(image.Pt(3, 4).Add(image.Pt(1, 2)).Mul(3).Div(2), image.Pt(-7, 9).Mod(image.Rect(0, 0, 4, 5)), image.ZR, image.Rectangle{}.Empty())
	fmt.Println(r.Canon(), image.Rect(0, 0, 3, 3).In(r), r.At(5, 5), r.Bounds())

	// images
	img := image.NewRGBA(image.Rect(0, 0, 4, 3))
	for y := 0; y < 3; y++ {
		for x := 0; x < 4; x++ {
			img.Set(x, y, color.NRGBA{uint8(x * 60), uint8(y * 100), 30, uint8(100 + x*40)})
		}
	}
	fmt.Println(img.Pix, img.Stride, img.Opaque(), img.At(2, 1), img.At(9, 9), img.PixOffset(1, 2))
	sub := img.SubImage(image.Rect(1, 1, 3, 3)).(*image.RGBA)
	fmt.Println(sub.Bounds(), sub.At(1, 1), sub.Pix[:8])
	gray := image.NewGray(image.Rect(0, 0, 3, 2))
	gray.Set(1, 1, color.RGBA{200, 100, 50, 255})
	fmt.Println(gray.Pix, gray.Opaque(), gray.GrayAt(1, 1))
	pal := image.NewPaletted(image.Rect(0, 0, 2, 2), p)
	pal.Set(1, 0, color.RGBA{250, 10, 10, 255})
	fmt.Println(pal.Pix, pal.ColorIndexAt(1, 0), pal.At(1, 0), pal.Opaque())
	yc := image.NewYCbCr(image.Rect(0, 0, 4, 4), image.YCbCrSubsampleRatio420)
	for i := range yc.Y {
		yc.Y[i] = uint8(i * 15)
	}
	for i := range yc.Cb {
		yc.Cb[i] = uint8(100 + i*10)
		yc.Cr[i] = uint8(200 - i*10)
	}
	fmt.Println(yc.SubsampleRatio, len(yc.Y), len(yc.Cb), yc.At(3, 3), yc.COffset(3, 3), yc.YCbCrAt(1, 2))
	u := image.NewUniform(color.RGBA{1, 2, 3, 4})
	fmt.Println(u.At(100, -5), u.Bounds(), u.Opaque(), image.Black.C, image.Transparent.Opaque())
	n16 := image.NewNRGBA64(image.Rect(0, 0, 1, 1))
	n16.Set(0, 0, color.RGBA{100, 50, 0, 200})
	fmt.Println(n16.Pix, n16.NRGBA64At(0, 0))
	cm := image.NewCMYK(image.Rect(0, 0, 1, 1))
	cm.Set(0, 0, color.RGBA{10, 150, 220, 255})
	fmt.Println(cm.Pix, cm.At(0, 0))
	a16 := image.NewAlpha16(image.Rect(0, 0, 2, 1))
	a16.SetAlpha16(1, 0, color.Alpha16{0x1234})
	fmt.Println(a16.Pix, a16.Opaque())
}
