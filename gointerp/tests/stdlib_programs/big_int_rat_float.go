package main

import (
	"fmt"
	"math"
	"math/big"
)

func main() {
	// Int
	f := big.NewInt(1)
	for i := int64(1); i <= 30; i++ {
		f.Mul(f, big.NewInt(i))
	}
	fmt.Println(f, f.BitLen(), f.Sign(), len(f.String()))
	x, ok := new(big.Int).SetString("123456789012345678901234567890", 10)
	fmt.Println(x, ok)
	_, ok = new(big.Int).SetString("12ab", 10)
	fmt.Println(ok)
	y := new(big.Int).Exp(big.NewInt(2), big.NewInt(100), nil)
	fmt.Println(y, y.Text(16), fmt.Sprintf("%x %X %o %b %08d|%-8d|%+d", big.NewInt(255), big.NewInt(255), big.NewInt(8), big.NewInt(5), big.NewInt(42), big.NewInt(42), big.NewInt(42)))
	q, r := new(big.Int).QuoRem(big.NewInt(-7), big.NewInt(2), new(big.Int))
	d, m := new(big.Int).DivMod(big.NewInt(-7), big.NewInt(2), new(big.Int))
	fmt.Println(q, r, d, m)
	fmt.Println(new(big.Int).GCD(nil, nil, big.NewInt(84), big.NewInt(36)), new(big.Int).ModInverse(big.NewInt(3), big.NewInt(11)))
	fmt.Println(big.NewInt(97).ProbablyPrime(20), new(big.Int).Sqrt(y), x.Cmp(y), x.CmpAbs(y), new(big.Int).Neg(x))
	fmt.Println(new(big.Int).Lsh(big.NewInt(3), 70), new(big.Int).Rsh(y, 90), new(big.Int).And(big.NewInt(12), big.NewInt(10)), new(big.Int).Xor(big.NewInt(-12), big.NewInt(10)))
	fmt.Println(x.Int64(), big.NewInt(5).IsInt64(), x.IsUint64(), x.Bytes()[:3], new(big.Int).SetBytes([]byte{1, 0}))
	fmt.Printf("%v %s %d\n", x, x, x)
	b, _ := x.MarshalJSON()
	fmt.Println(string(b))
	var z big.Int
	fmt.Println(z.UnmarshalText([]byte("abc")))
	fmt.Println(new(big.Int).Binomial(50, 25), new(big.Int).MulRange(1, 20))
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		new(big.Int).Div(big.NewInt(1), big.NewInt(0))
	}()

	// Rat
	a := big.NewRat(1, 3)
	c := big.NewRat(1, 6)
	s := new(big.Rat).Add(a, c)
	fmt.Println(s, s.FloatString(5), s.RatString(), s.Num(), s.Denom(), s.IsInt())
	r2, ok := new(big.Rat).SetString("3.14159")
	fmt.Println(r2, ok)
	r3, _ := new(big.Rat).SetString("-22/7")
	f64, exact := r3.Float64()
	fmt.Println(r3, f64, exact, r3.Sign(), new(big.Rat).Inv(r3), new(big.Rat).Mul(r3, r3), new(big.Rat).Quo(a, r3))
	fmt.Println(new(big.Rat).SetFloat64(0.1), new(big.Rat).SetFloat64(math.Inf(1)) == nil)

	// Float
	pi := new(big.Float).SetPrec(200)
	pi.SetString("3.14159265358979323846264338327950288419716939937510582097494459")
	fmt.Println(pi, pi.Text('g', 40), pi.Prec(), pi.MinPrec())
	fmt.Printf("%.20f %10.3f %e %g %v\n", pi, pi, pi, big.NewFloat(1e100), big.NewFloat(0.1))
	sq := new(big.Float).SetPrec(100).Sqrt(big.NewFloat(2))
	fmt.Println(sq.Text('f', 30), sq.Acc())
	h := new(big.Float).Quo(big.NewFloat(1), big.NewFloat(3))
	fmt.Println(h, h.String(), h.Text('e', 10), h.Mode(), h.Acc())
	g, acc := h.Float64()
	fmt.Println(g, acc)
	i, acc := big.NewFloat(2.75).Int(nil)
	fmt.Println(i, acc, big.NewFloat(-0.0).Signbit(), big.NewFloat(math.Inf(-1)).IsInf())
	k, _, err := big.ParseFloat("1.5e1000", 10, 64, big.ToNearestEven)
	fmt.Println(k, err)
	_, _, err = big.ParseFloat("1.5x", 10, 64, big.ToNearestEven)
	fmt.Println(err)
	fl := new(big.Float).SetMode(big.ToZero).SetPrec(10)
	fl.SetFloat64(1.0 / 3)
	fmt.Println(fl, fl.Acc(), big.ToZero, big.Below, big.MaxPrec, big.MaxBase, big.MaxExp)
}
