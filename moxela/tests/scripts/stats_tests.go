// The stats package's tests as scripts call them: records with optional fields,
// refusals as nil, confidence levels, and the chi-square printout.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/stats"
)

func f5(x float64) string { return fmt.Sprintf("%.5f", x) }

func optional(p *float64) string {
	if p == nil {
		return "absent"
	}
	return f5(*p)
}

func main() {
	moxela.Config.SetUseColoredOutput(false)
	a := moxela.NewDataList(1, 2, 3)
	b := moxela.NewDataList(4, 5, 6)

	one := stats.OneWayANOVA(a, b)
	fmt.Println("anova", one.Factor.SumOfSquares, one.Factor.DF, one.Within.SumOfSquares, one.Within.DF,
		f5(one.Factor.P), one.Within.F, one.TotalSS)
	fmt.Println("anova one group:", stats.OneWayANOVA(a) == nil)
	two := stats.TwoWayANOVA(2, 2, moxela.NewDataList(1, 2), moxela.NewDataList(3, 4), moxela.NewDataList(5, 6),
		moxela.NewDataList(7, 9))
	fmt.Println("two-way", two.FactorA.SumOfSquares, two.FactorB.SumOfSquares, two.Interaction.SumOfSquares,
		f5(two.FactorA.F), f5(two.Interaction.P), two.TotalSS)
	rm := stats.RepeatedMeasuresANOVA(moxela.NewDataList(1, 2, 4), moxela.NewDataList(2, 3, 3))
	fmt.Println("repeated", rm.Factor.SumOfSquares, rm.Factor.DF, f5(rm.Factor.F), f5(rm.Factor.P), rm.TotalSS)

	t := stats.SingleSampleTTest(moxela.NewDataList(1, 2, 3, 4, 5), 3)
	fmt.Println("t one", t.Statistic, t.PValue, *t.DF, f5(t.CI[0]), f5(t.CI[1]), t.EffectSizes, optional(t.Mean),
		optional(t.Mean2), t.N, t.N2 == nil)
	t90 := stats.SingleSampleTTest(moxela.NewDataList(1, 2, 3, 4, 5), 3, 0.9, 0.5)
	fmt.Println("t one at 0.9", f5(t90.CI[0]), f5(t90.CI[1]))
	t2 := stats.TwoSampleTTest(a, b, false)
	fmt.Println("t two", f5(t2.Statistic), f5(t2.PValue), f5(*t2.DF), optional(t2.Mean2), *t2.N2, optional(t2.MeanDiff))
	tp := stats.PairedTTest(moxela.NewDataList(1.0, 2.0, 3.0, 4.0), moxela.NewDataList(0.0, 0.0, 0.0, 0.0))
	fmt.Println("t paired", f5(tp.Statistic), f5(tp.PValue), optional(tp.MeanDiff), optional(tp.Mean),
		f5(tp.EffectSizes[0].Value))
	fmt.Println("t refused:", stats.SingleSampleTTest(moxela.NewDataList(1), 0) == nil,
		stats.PairedTTest(a, moxela.NewDataList(1, 2)) == nil)

	for _, alt := range []stats.AlternativeHypothesis{stats.TwoSided, stats.Greater, stats.Less, "Two-Sided"} {
		z := stats.SingleSampleZTest(a, 1, 1, alt, 1.2)
		fmt.Println("z", alt, f5(z.Statistic), f5(z.PValue), z.CI[0], z.CI[1], z.DF == nil, z.N)
	}
	z2 := stats.TwoSampleZTest(a, moxela.NewDataList(2, 3, 4), 1, 1, stats.TwoSided, 0.95)
	fmt.Println("z two", f5(z2.Statistic), f5(z2.PValue), *z2.Mean2, *z2.N2)

	f := stats.FTestForVarianceEquality(moxela.NewDataList(1, 2, 3, 4), moxela.NewDataList(2, 4, 6))
	fmt.Println("F", f5(f.Statistic), *f.DF, f.DF2, f5(f.PValue))
	groups := []moxela.IDataList{moxela.NewDataList("a", 1, 2, 3), moxela.NewDataList(2, 4, 6)}
	lev := stats.LeveneTest(groups)
	bar := stats.BartlettTest(groups[1:])
	fmt.Println("levene", f5(lev.Statistic), f5(lev.PValue), "bartlett of one group:", bar == nil)
	fmt.Println("regression F", stats.FTestForRegression(50, 100, 2, 20).Statistic,
		f5(stats.FTestForNestedModels(120, 100, 22, 20).PValue))

	p := []float64{1, 3}
	g := stats.ChiSquareGoodnessOfFit(moxela.NewDataList(1, 2, 2), p, true)
	fmt.Println("rescaled in place:", p, "statistic", f5(g.Statistic), "df", *g.DF)
	ind := stats.ChiSquareIndependenceTest(moxela.NewDataList("x", "x", "y", "y"), moxela.NewDataList("p", "q", "p", "q"))
	ind.Show()
	var none *stats.ChiSquareTestResult
	none.Show()
	fmt.Println(stats.ChiSquareIndependenceTest(moxela.NewDataList(), a) == nil)
}
