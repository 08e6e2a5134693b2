// The stats package's models as scripts call them: shape statistics, correlation,
// correlation tables, principal components, Diag and the regressions.
package main

import (
	"fmt"
	"math"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/stats"
)

func r6(x float64) float64 { return math.Round(x*1e6) / 1e6 }

func main() {
	moxela.Config.SetUseColoredOutput(false)
	x := moxela.NewDataList(1, 2, 3, 4, 10)
	fmt.Println("moments", stats.CalculateMoment(x, 1, true), r6(stats.CalculateMoment(x, 2, true)),
		stats.CalculateMoment(x, 1, false), math.IsNaN(stats.CalculateMoment(x, 0, true)))
	data := []any{1, 2, 3, 10}
	fmt.Println("skewness", r6(stats.Skewness(data)), r6(stats.Skewness(&data, stats.SkewnessAdjusted)),
		r6(stats.Skewness(moxela.NewDataList(1, 2, 3, 10), stats.SkewnessBiasAdjusted)),
		math.IsNaN(stats.Skewness(data, stats.SkewnessG1, stats.SkewnessAdjusted)))
	fmt.Println("kurtosis", r6(stats.Kurtosis(data)), math.IsNaN(stats.Kurtosis([]any{5, 5, 5})),
		math.IsNaN(stats.Kurtosis(data[:3], stats.KurtosisAdjusted)), stats.KurtosisG2, stats.SkewnessG1)

	u := moxela.NewDataList(1, 2, 3, 4, 5, 6, 7, 8)
	v := moxela.NewDataList(2, 4, 5, 4, 5, 7, 8, 9)
	for _, m := range []stats.CorrelationMethod{stats.PearsonCorrelation, stats.KendallCorrelation, stats.SpearmanCorrelation} {
		c := stats.Correlation(u, v, m)
		ci := "absent"
		if c.CI != nil {
			ci = fmt.Sprint(r6(c.CI[0]), r6(c.CI[1]))
		}
		fmt.Println("correlation", m, r6(c.Statistic), r6(c.PValue), c.DF != nil, ci)
	}
	fmt.Println("constant:", stats.Correlation(u, moxela.NewDataList(3, 3, 3, 3, 3, 3, 3, 3), 0) == nil,
		"method 3:", stats.Correlation(u, v, 3) == nil)
	fmt.Println("covariance", stats.Covariance(moxela.NewDataList(1, 2, 3), moxela.NewDataList(2, 4, 6)))

	ca := moxela.NewDataList(1.0, 2.0, 3.0, 4.0, 5.0).SetName("a")
	cb := moxela.NewDataList(2.0, 1.0, 4.0, 3.0, 6.0).SetName("b")
	cc := moxela.NewDataList(5.0, 3.0, 4.0, 1.0, 2.0).SetName("c")
	table := moxela.NewDataTable(ca, cb, cc)
	coef, pv, chi, chiP, df := stats.CorrelationAnalysis(table, stats.PearsonCorrelation)
	fmt.Println("matrix", coef.ColNames(), coef.RowNames(), pv.GetElement(0, "A"), r6(chi), r6(chiP), df)
	_, _, sChi, _, sDF := stats.CorrelationAnalysis(table, stats.SpearmanCorrelation)
	fmt.Println("spearman sphericity", math.IsNaN(sChi), sDF)
	one, _ := stats.CorrelationMatrix(moxela.NewDataTable(ca), stats.PearsonCorrelation)
	fmt.Println("one column:", one == nil)

	px := moxela.NewDataList(1.5, 2.25, 3.0, 4.5, 6.75).SetName("x")
	py := moxela.NewDataList(3.0, 4.5, 6.0, 9.0, 13.5).SetName("y")
	pca := stats.PCA(moxela.NewDataTable(px, py))
	fmt.Println("pca", pca.Components.ColNames(), r6(pca.Eigenvalues[0]), r6(pca.Eigenvalues[1]),
		r6(pca.ExplainedVariance[0]), r6(pca.Components.GetElement(0, "A").(float64)))
	fmt.Println("pca of one", stats.PCA(moxela.NewDataTable(px, py), 1).Components.ColNames())

	id := stats.Diag(3)
	fmt.Printf("diag %T\n", id)
	d := stats.Diag([]float64{1, 2, 3}, 2, 4)
	type matrix interface {
		Dims() (int, int)
		At(i, j int) float64
	}
	m := d.(matrix)
	rows, cols := m.Dims()
	fmt.Println("diag dims", rows, cols, m.At(1, 1), m.At(1, 2))
	fmt.Println("diag of matrix", stats.Diag(d), "of text", stats.Diag("x"))

	lin := stats.LinearRegression(moxela.NewDataList(3, 5, 7, 9, 11), moxela.NewDataList(1, 2, 3, 4, 5))
	fmt.Println("linear", r6(lin.Intercept), r6(lin.Slope), lin.RSquared, lin.StandardErrors,
		lin.ConfidenceIntervalSlope[0] == lin.Slope, len(lin.Residuals))
	multi := stats.LinearRegression(moxela.NewDataList(1, 3, 2, 5, 4), moxela.NewDataList(1, 2, 3, 4, 5),
		moxela.NewDataList(2, 1, 4, 3, 6))
	fmt.Println("two predictors", len(multi.Coefficients), multi.Slope, len(multi.ConfidenceIntervals), r6(multi.RSquared))
	fmt.Println("singular:", stats.LinearRegression(moxela.NewDataList(1, 3, 2, 5), moxela.NewDataList(1, 2, 3, 4),
		moxela.NewDataList(1, 2, 3, 4)) == nil)
	poly := stats.PolynomialRegression(moxela.NewDataList(4, 1, 0, 1, 4), moxela.NewDataList(-2, -1, 0, 1, 2), 2)
	fmt.Println("quadratic", r6(poly.Coefficients[0])+0, r6(poly.Coefficients[1])+0, r6(poly.Coefficients[2]), poly.Degree)
	e := stats.ExponentialRegression(moxela.NewDataList(2.0, 3.5, 5.0, 9.5), moxela.NewDataList(0.0, 1.0, 2.0, 3.0))
	fmt.Println("exponential", r6(e.Intercept), r6(e.Slope), r6(e.RSquared), len(e.Residuals))
	l := stats.LogarithmicRegression(moxela.NewDataList(1.0, 3.0, 5.0, 7.0), moxela.NewDataList(1.0, 2.0, 4.0, 8.0))
	fmt.Println("logarithmic", r6(l.Intercept), r6(l.Slope), l.RSquared)
	fmt.Println("refused:", stats.ExponentialRegression(moxela.NewDataList(0.0, 1.0, 2.0), x) == nil,
		stats.LogarithmicRegression(moxela.NewDataList(1, 2), moxela.NewDataList(1, 2)) == nil)
}
