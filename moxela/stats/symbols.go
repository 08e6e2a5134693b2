// Package stats as scripts import it: hypothesis tests, analyses of variance, correlation,
// regression, principal components and shape statistics. Functions declared without a body
// are natives (moxela/stats/symbols.cpp); they hand records over as numbers in field order,
// which the Go functions here put into the records.
package stats

import "github.com/brimvale-works/moxela"

// AlternativeHypothesis names the alternative of a z test; any other text gives a NaN p-value.
type AlternativeHypothesis string

const (
	TwoSided AlternativeHypothesis = "two-sided"
	Greater  AlternativeHypothesis = "greater"
	Less     AlternativeHypothesis = "less"
)

// CorrelationMethod chooses the coefficient of Correlation.
type CorrelationMethod int

const (
	PearsonCorrelation  CorrelationMethod = 0
	KendallCorrelation  CorrelationMethod = 1
	SpearmanCorrelation CorrelationMethod = 2
)

// SkewnessMethod chooses the formula of Skewness; the methods count from 1.
type SkewnessMethod int

const (
	SkewnessG1           SkewnessMethod = 1
	SkewnessAdjusted     SkewnessMethod = 2
	SkewnessBiasAdjusted SkewnessMethod = 3
)

// KurtosisMethod chooses the formula of Kurtosis; the methods count from 1.
type KurtosisMethod int

const (
	KurtosisG2           KurtosisMethod = 1
	KurtosisAdjusted     KurtosisMethod = 2
	KurtosisBiasAdjusted KurtosisMethod = 3
)

// EffectSizeEntry is one effect size of a test ("cohen_d" for the t and z tests).
type EffectSizeEntry struct {
	Type  string
	Value float64
}

// testResultBase is what every test record starts with; an absent optional field is nil.
type testResultBase struct {
	Statistic   float64
	PValue      float64
	DF          *float64
	CI          *[2]float64
	EffectSizes []EffectSizeEntry
}

type TTestResult struct {
	testResultBase
	Mean     *float64
	Mean2    *float64
	MeanDiff *float64
	N        int
	N2       *int
}

type ZTestResult struct {
	testResultBase
	Mean  float64
	Mean2 *float64
	N     int
	N2    *int
}

type FTestResult struct {
	testResultBase
	DF2 float64
}

type ChiSquareTestResult struct {
	testResultBase
	ContingencyTable *moxela.DataTable
}

type CorrelationResult struct {
	testResultBase
}

// ANOVAResultComponent is one row of an analysis-of-variance table; F, P and EtaSquared
// are NaN in error and subject rows.
type ANOVAResultComponent struct {
	SumOfSquares float64
	DF           int
	F            float64
	P            float64
	EtaSquared   float64
}

type OneWayANOVAResult struct {
	Factor  ANOVAResultComponent
	Within  ANOVAResultComponent
	TotalSS float64
}

type TwoWayANOVAResult struct {
	FactorA     ANOVAResultComponent
	FactorB     ANOVAResultComponent
	Interaction ANOVAResultComponent
	Within      ANOVAResultComponent
	TotalSS     float64
}

type RepeatedMeasuresANOVAResult struct {
	Factor  ANOVAResultComponent
	Subject ANOVAResultComponent
	Within  ANOVAResultComponent
	TotalSS float64
}

type PCAResult struct {
	Components        moxela.IDataTable
	Eigenvalues       []float64
	ExplainedVariance []float64
}

type LinearRegressionResult struct {
	Slope                       float64
	Intercept                   float64
	StandardError               float64
	StandardErrorIntercept      float64
	TValue                      float64
	TValueIntercept             float64
	PValue                      float64
	PValueIntercept             float64
	ConfidenceIntervalIntercept [2]float64
	ConfidenceIntervalSlope     [2]float64
	Coefficients                []float64
	StandardErrors              []float64
	TValues                     []float64
	PValues                     []float64
	ConfidenceIntervals         [][2]float64
	Residuals                   []float64
	RSquared                    float64
	AdjustedRSquared            float64
}

type PolynomialRegressionResult struct {
	Coefficients        []float64
	Degree              int
	Residuals           []float64
	RSquared            float64
	AdjustedRSquared    float64
	StandardErrors      []float64
	TValues             []float64
	PValues             []float64
	ConfidenceIntervals [][2]float64
}

type ExponentialRegressionResult struct {
	Intercept                   float64
	Slope                       float64
	Residuals                   []float64
	RSquared                    float64
	AdjustedRSquared            float64
	StandardErrorIntercept      float64
	StandardErrorSlope          float64
	TValueIntercept             float64
	TValueSlope                 float64
	PValueIntercept             float64
	PValueSlope                 float64
	ConfidenceIntervalIntercept [2]float64
	ConfidenceIntervalSlope     [2]float64
}

// LogarithmicRegressionResult has the fields of ExponentialRegressionResult.
type LogarithmicRegressionResult ExponentialRegressionResult

// dense is the matrix that Diag makes and reads: rows × columns of float64.
type dense struct{ handle uintptr }

func denseDims(m *dense) (int, int)
func denseAt(m *dense, i, j int) float64

// Dims gives the numbers of rows and columns.
func (m *dense) Dims() (int, int) { return denseDims(m) }

// At gives the entry in row i and column j.
func (m *dense) At(i, j int) float64 { return denseAt(m, i, j) }

// --- The natives: records as numbers in field order, nil when the analysis refused its input ---

func oneWayANOVA(groups []moxela.IDataList) []float64
func twoWayANOVA(a, b int, cells []moxela.IDataList) []float64
func repeatedMeasuresANOVA(subjects []moxela.IDataList) []float64
func chiSquareGoodnessOfFit(data moxela.IDataList, p []float64, rescale bool) (*moxela.DataTable, []float64)
func chiSquareIndependenceTest(a, b moxela.IDataList) (*moxela.DataTable, []float64)
func chiSquareShow(present bool, statistic, pValue float64, df *float64, table *moxela.DataTable)
func fTestForVarianceEquality(a, b moxela.IDataList) []float64
func leveneTest(groups []moxela.IDataList) []float64
func bartlettTest(groups []moxela.IDataList) []float64
func fTestForRegression(ssr, sse float64, dfr, dfe int) []float64
func fTestForNestedModels(ssReduced, ssFull float64, dfReduced, dfFull int) []float64
func singleSampleTTest(sample moxela.IDataList, mu float64, levels []float64) []float64
func twoSampleTTest(a, b moxela.IDataList, equalVariances bool, levels []float64) []float64
func pairedTTest(a, b moxela.IDataList, levels []float64) []float64
func singleSampleZTest(sample moxela.IDataList, mu, sigma float64, alternative string, level float64) []float64
func twoSampleZTest(a, b moxela.IDataList, sigma1, sigma2 float64, alternative string, level float64) []float64
func correlation(x, y moxela.IDataList, method int) []float64
func pca(table moxela.IDataTable, components []int) (*moxela.DataTable, []float64)
func linearRegression(y moxela.IDataList, xs []moxela.IDataList) []float64
func polynomialRegression(y, x moxela.IDataList, degree int) []float64
func exponentialRegression(y, x moxela.IDataList) []float64
func logarithmicRegression(y, x moxela.IDataList) []float64
func skewness(data any, methods []int) float64
func kurtosis(data any, methods []int) float64
func diag(v any, dims []int) any

func CalculateMoment(dl moxela.IDataList, order int, central bool) float64
func Covariance(dl1, dl2 moxela.IDataList) float64
func CorrelationMatrix(dt moxela.IDataTable, method CorrelationMethod) (*moxela.DataTable, *moxela.DataTable)
func BartlettSphericity(dt moxela.IDataTable) (float64, float64, int)
func CorrelationAnalysis(dt moxela.IDataTable, method CorrelationMethod) (*moxela.DataTable, *moxela.DataTable, float64, float64, int)

// packed reads a record's numbers in field order; an optional field is a presence
// flag (0 or 1) followed by its value.
type packed struct {
	v []float64
	i int
}

func (p *packed) num() float64 {
	x := p.v[p.i]
	p.i++
	return x
}

func (p *packed) integer() int { return int(p.num()) }

func (p *packed) opt() *float64 {
	has, x := p.num(), p.num()
	if has == 0 {
		return nil
	}
	return &x
}

func (p *packed) optInt() *int {
	x := p.opt()
	if x == nil {
		return nil
	}
	n := int(*x)
	return &n
}

func (p *packed) pair() [2]float64 { return [2]float64{p.num(), p.num()} }

func (p *packed) list(n int) []float64 {
	out := append([]float64{}, p.v[p.i:p.i+n]...)
	p.i += n
	return out
}

func (p *packed) pairs(n int) [][2]float64 {
	lo, hi := p.list(n), p.list(n)
	out := make([][2]float64, n)
	for i := range out {
		out[i] = [2]float64{lo[i], hi[i]}
	}
	return out
}

func (p *packed) base() testResultBase {
	b := testResultBase{Statistic: p.num(), PValue: p.num(), DF: p.opt()}
	hasCI, lo, hi := p.num(), p.num(), p.num()
	if hasCI != 0 {
		b.CI = &[2]float64{lo, hi}
	}
	if d := p.opt(); d != nil {
		b.EffectSizes = []EffectSizeEntry{{Type: "cohen_d", Value: *d}}
	}
	return b
}

func (p *packed) component() ANOVAResultComponent {
	return ANOVAResultComponent{SumOfSquares: p.num(), DF: p.integer(), F: p.num(), P: p.num(), EtaSquared: p.num()}
}

func unpack(v []float64) *packed {
	if v == nil {
		return nil
	}
	return &packed{v: v}
}

func OneWayANOVA(groups ...moxela.IDataList) *OneWayANOVAResult {
	p := unpack(oneWayANOVA(groups))
	if p == nil {
		return nil
	}
	return &OneWayANOVAResult{Factor: p.component(), Within: p.component(), TotalSS: p.num()}
}

func TwoWayANOVA(aLevels, bLevels int, cells ...moxela.IDataList) *TwoWayANOVAResult {
	p := unpack(twoWayANOVA(aLevels, bLevels, cells))
	if p == nil {
		return nil
	}
	return &TwoWayANOVAResult{FactorA: p.component(), FactorB: p.component(), Interaction: p.component(),
		Within: p.component(), TotalSS: p.num()}
}

func RepeatedMeasuresANOVA(subjects ...moxela.IDataList) *RepeatedMeasuresANOVAResult {
	p := unpack(repeatedMeasuresANOVA(subjects))
	if p == nil {
		return nil
	}
	return &RepeatedMeasuresANOVAResult{Factor: p.component(), Subject: p.component(), Within: p.component(),
		TotalSS: p.num()}
}

func chiSquareResult(table *moxela.DataTable, v []float64) *ChiSquareTestResult {
	p := unpack(v)
	if p == nil {
		return nil
	}
	return &ChiSquareTestResult{testResultBase: p.base(), ContingencyTable: table}
}

// ChiSquareGoodnessOfFit tests the data's category counts against p (one proportion per
// category in category order; empty for equal shares). With rescale, p itself is rescaled.
func ChiSquareGoodnessOfFit(data moxela.IDataList, p []float64, rescale bool) *ChiSquareTestResult {
	return chiSquareResult(chiSquareGoodnessOfFit(data, p, rescale))
}

func ChiSquareIndependenceTest(a, b moxela.IDataList) *ChiSquareTestResult {
	return chiSquareResult(chiSquareIndependenceTest(a, b))
}

// Show prints the statistic, p-value, degrees of freedom and contingency table.
func (r *ChiSquareTestResult) Show() {
	if r == nil {
		chiSquareShow(false, 0, 0, nil, nil)
		return
	}
	chiSquareShow(true, r.Statistic, r.PValue, r.DF, r.ContingencyTable)
}

func fResult(v []float64) *FTestResult {
	p := unpack(v)
	if p == nil {
		return nil
	}
	return &FTestResult{testResultBase: p.base(), DF2: p.num()}
}

func FTestForVarianceEquality(a, b moxela.IDataList) *FTestResult {
	return fResult(fTestForVarianceEquality(a, b))
}

func LeveneTest(groups []moxela.IDataList) *FTestResult { return fResult(leveneTest(groups)) }

func BartlettTest(groups []moxela.IDataList) *FTestResult { return fResult(bartlettTest(groups)) }

func FTestForRegression(ssr, sse float64, dfr, dfe int) *FTestResult {
	return fResult(fTestForRegression(ssr, sse, dfr, dfe))
}

func FTestForNestedModels(ssReduced, ssFull float64, dfReduced, dfFull int) *FTestResult {
	return fResult(fTestForNestedModels(ssReduced, ssFull, dfReduced, dfFull))
}

func tResult(v []float64) *TTestResult {
	p := unpack(v)
	if p == nil {
		return nil
	}
	return &TTestResult{testResultBase: p.base(), Mean: p.opt(), Mean2: p.opt(), MeanDiff: p.opt(), N: p.integer(),
		N2: p.optInt()}
}

func SingleSampleTTest(sample moxela.IDataList, mu float64, confidenceLevel ...float64) *TTestResult {
	return tResult(singleSampleTTest(sample, mu, confidenceLevel))
}

func TwoSampleTTest(a, b moxela.IDataList, equalVariances bool, confidenceLevel ...float64) *TTestResult {
	return tResult(twoSampleTTest(a, b, equalVariances, confidenceLevel))
}

func PairedTTest(a, b moxela.IDataList, confidenceLevel ...float64) *TTestResult {
	return tResult(pairedTTest(a, b, confidenceLevel))
}

func zResult(v []float64) *ZTestResult {
	p := unpack(v)
	if p == nil {
		return nil
	}
	return &ZTestResult{testResultBase: p.base(), Mean: p.num(), Mean2: p.opt(), N: p.integer(), N2: p.optInt()}
}

func SingleSampleZTest(sample moxela.IDataList, mu, sigma float64, alternative AlternativeHypothesis,
	confidenceLevel float64) *ZTestResult {
	return zResult(singleSampleZTest(sample, mu, sigma, string(alternative), confidenceLevel))
}

func TwoSampleZTest(a, b moxela.IDataList, sigma1, sigma2 float64, alternative AlternativeHypothesis,
	confidenceLevel float64) *ZTestResult {
	return zResult(twoSampleZTest(a, b, sigma1, sigma2, string(alternative), confidenceLevel))
}

func Correlation(x, y moxela.IDataList, method CorrelationMethod) *CorrelationResult {
	p := unpack(correlation(x, y, int(method)))
	if p == nil {
		return nil
	}
	return &CorrelationResult{testResultBase: p.base()}
}

// PCA extracts the principal components of the table's float64 columns.
func PCA(dt moxela.IDataTable, numComponents ...int) *PCAResult {
	table, v := pca(dt, numComponents)
	p := unpack(v)
	if p == nil {
		return nil
	}
	k := p.integer()
	return &PCAResult{Components: table, Eigenvalues: p.list(k), ExplainedVariance: p.list(k)}
}

func LinearRegression(y moxela.IDataList, xs ...moxela.IDataList) *LinearRegressionResult {
	p := unpack(linearRegression(y, xs))
	if p == nil {
		return nil
	}
	k, n := p.integer(), p.integer()
	r := &LinearRegressionResult{Slope: p.num(), Intercept: p.num(), StandardError: p.num(),
		StandardErrorIntercept: p.num(), TValue: p.num(), TValueIntercept: p.num(), PValue: p.num(),
		PValueIntercept: p.num(), ConfidenceIntervalIntercept: p.pair(), ConfidenceIntervalSlope: p.pair(),
		RSquared: p.num(), AdjustedRSquared: p.num()}
	r.Coefficients, r.StandardErrors, r.TValues, r.PValues = p.list(k), p.list(k), p.list(k), p.list(k)
	r.ConfidenceIntervals = p.pairs(k)
	r.Residuals = p.list(n)
	return r
}

func PolynomialRegression(y, x moxela.IDataList, degree int) *PolynomialRegressionResult {
	p := unpack(polynomialRegression(y, x, degree))
	if p == nil {
		return nil
	}
	k, n := p.integer(), p.integer()
	r := &PolynomialRegressionResult{Degree: degree, RSquared: p.num(), AdjustedRSquared: p.num()}
	r.Coefficients, r.StandardErrors, r.TValues, r.PValues = p.list(k), p.list(k), p.list(k), p.list(k)
	r.ConfidenceIntervals = p.pairs(k)
	r.Residuals = p.list(n)
	return r
}

func transformedFit(v []float64) *ExponentialRegressionResult {
	p := unpack(v)
	if p == nil {
		return nil
	}
	n := p.integer()
	return &ExponentialRegressionResult{Intercept: p.num(), Slope: p.num(), RSquared: p.num(),
		AdjustedRSquared: p.num(), StandardErrorIntercept: p.num(), StandardErrorSlope: p.num(),
		TValueIntercept: p.num(), TValueSlope: p.num(), PValueIntercept: p.num(), PValueSlope: p.num(),
		ConfidenceIntervalIntercept: p.pair(), ConfidenceIntervalSlope: p.pair(), Residuals: p.list(n)}
}

func ExponentialRegression(y, x moxela.IDataList) *ExponentialRegressionResult {
	return transformedFit(exponentialRegression(y, x))
}

func LogarithmicRegression(y, x moxela.IDataList) *LogarithmicRegressionResult {
	r := transformedFit(logarithmicRegression(y, x))
	if r == nil {
		return nil
	}
	return (*LogarithmicRegressionResult)(r)
}

func methodNumbers[T ~int](ms []T) []int {
	out := make([]int, len(ms))
	for i, m := range ms {
		out[i] = int(m)
	}
	return out
}

// Skewness of a list, a slice or array of values, or a pointer to one.
func Skewness(data any, method ...SkewnessMethod) float64 { return skewness(data, methodNumbers(method)) }

// Kurtosis (excess) of a list, a slice or array of values, or a pointer to one.
func Kurtosis(data any, method ...KurtosisMethod) float64 { return kurtosis(data, methodNumbers(method)) }

// Diag makes an identity or diagonal matrix, or reads the diagonal of a matrix.
func Diag(v any, dims ...int) any { return diag(v, dims) }
