// Large natural-number arithmetic: the word-vector kernels under multiplication,
// division, shifts, powers and square roots, with carries across many words.
package main

import (
	"crypto/sha256"
	"fmt"
	"math/big"
)

func digest(x *big.Int) string {
	h := sha256.Sum256([]byte(x.Text(16)))
	return fmt.Sprintf("%d bits %x", x.BitLen(), h[:8])
}

func main() {
	f := big.NewInt(1)
	for i := int64(2); i <= 700; i++ {
		f.Mul(f, big.NewInt(i))
	}
	fmt.Println("700!", digest(f))
	all := new(big.Int).Sub(new(big.Int).Lsh(big.NewInt(1), 4096), big.NewInt(1)) // every bit set: carries run the whole length
	fmt.Println(digest(new(big.Int).Add(all, big.NewInt(1))), digest(new(big.Int).Mul(all, all)))
	fmt.Println(digest(new(big.Int).Sub(new(big.Int).Lsh(big.NewInt(1), 4096), all)))
	q, r := new(big.Int).QuoRem(f, all, new(big.Int))
	fmt.Println(digest(q), digest(r))
	q, r = new(big.Int).QuoRem(all, new(big.Int).Rsh(f, 1000), new(big.Int))
	fmt.Println(digest(q), digest(r))
	for _, s := range []uint{0, 1, 63, 64, 65, 1000} {
		fmt.Println(s, digest(new(big.Int).Lsh(f, s)), digest(new(big.Int).Rsh(f, s)))
	}
	m := new(big.Int).Sub(new(big.Int).Lsh(big.NewInt(1), 2203), big.NewInt(1)) // a Mersenne prime
	fmt.Println(m.ProbablyPrime(5), new(big.Int).Add(m, big.NewInt(2)).ProbablyPrime(5))
	e := new(big.Int).Exp(big.NewInt(3), big.NewInt(100000), m)
	fmt.Println(digest(e), digest(new(big.Int).Sqrt(f)), digest(new(big.Int).ModInverse(big.NewInt(65537), m)))
	g := new(big.Int).GCD(nil, nil, f, new(big.Int).Mul(m, big.NewInt(97*89)))
	fmt.Println(g)
	neg := new(big.Int).Neg(f)
	fmt.Println(digest(new(big.Int).Add(neg, all)), digest(new(big.Int).Sub(neg, all)), new(big.Int).Sub(all, all))
	x, _ := new(big.Int).SetString("123456789012345678901234567890123456789012345678901234567890", 10)
	fmt.Println(new(big.Int).Mul(x, x), new(big.Int).Div(new(big.Int).Mul(x, x), big.NewInt(7)))
	fmt.Println(new(big.Float).SetPrec(300).Quo(new(big.Float).SetInt(x), big.NewFloat(3)).Text('g', 80))
}
