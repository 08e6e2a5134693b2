package main

import (
	"fmt"
	"math/big"

	"github.com/brimvale-works/moxela"
)

func main() {
	x := big.NewRat(2, 3)
	fmt.Println(moxela.PowRat(x, 5), moxela.PowRat(x, 0), moxela.PowRat(x, -2), x)
	fmt.Println(moxela.SqrtRat(big.NewRat(4, 1)), moxela.SqrtRat(big.NewRat(9, 16)), moxela.SqrtRat(new(big.Rat)))
	r := moxela.SqrtRat(big.NewRat(2, 1))
	diff := new(big.Rat).Sub(new(big.Rat).Mul(r, r), big.NewRat(2, 1))
	limit := new(big.Rat).SetFrac(big.NewInt(1), new(big.Int).Lsh(big.NewInt(1), 60))
	fmt.Println(r.FloatString(18), new(big.Rat).Abs(diff).Cmp(limit) < 0)
	fmt.Println(moxela.SqrtRat(big.NewRat(-1, 1)))
	fmt.Println(moxela.PowRat(nil, 3))
}
