// Package gplot as scripts import it: static image charts saved as PNG, JPEG, TIFF, SVG, PDF, EPS
// or TeX files. Functions declared without a body are natives (moxela/gplot/symbols.cpp); the Go
// code here reads each record's Data by its kind, as the builders promise.
package gplot

import "github.com/brimvale-works/moxela"

// plot is a built chart; scripts hold it as *plot and hand it to SaveChart.
type plot struct{ handle uintptr }

type BarChartConfig struct {
	Title     string
	XAxis     []string
	Data      any
	XAxisName string
	YAxisName string
	BarWidth  float64
	ErrorBars []float64
}

type FunctionPlotConfig struct {
	Title     string
	XAxisName string
	YAxisName string
	Func      func(float64) float64
	XMin      float64
	XMax      float64
	YMin      float64
	YMax      float64
}

type HeatmapChartConfig struct {
	Title     string
	XAxisName string
	YAxisName string
	Data      any
	XAxis     []float64
	YAxis     []float64
	Colors    int
	Alpha     float64
}

type HistogramConfig struct {
	Title     string
	Data      any
	XAxisName string
	YAxisName string
	Bins      int
}

type LineChartConfig struct {
	Title     string
	XAxis     []float64
	Data      any
	XAxisName string
	YAxisName string
}

type StepChartConfig struct {
	Title     string
	XAxis     []float64
	Data      any
	XAxisName string
	YAxisName string
	StepStyle string
}

type ScatterPlotConfig struct {
	Title     string
	Data      any
	XAxisName string
	YAxisName string
}

func createBarChart(title, xName, yName string, labels []string, values []float64, width float64, errorBars []float64) *plot
func createFunctionPlot(title, xName, yName string, f func(float64) float64, xMin, xMax, yMin, yMax float64) *plot
func createHeatmapChart(title, xName, yName string, grid [][]float64, xs, ys []float64, hasXs, hasYs bool, colors int, alpha float64) *plot
func createHistogram(title, xName, yName string, values []float64, bins int) *plot
func convertIDataTableToGrid(t moxela.IDataTable) [][]float64
func newPlot(title, xName, yName string) *plot
func addLineSeries(p *plot, name string, values, xs []float64, index int, stepStyle int)
func addScatterSeries(p *plot, name string, points [][]float64, index int)
func stepStyleOf(text string) int
func savePlot(p *plot, fileName string)

func unsupported(builder string, data any) {
	moxela.LogWarning("gplot", builder, "Unsupported Data type: %T\n", data)
}

// numbersOf reads a list's numbers by the kinds the bar chart and the histogram take.
func numbersOf(builder string, data any) ([]float64, bool) {
	switch d := data.(type) {
	case *moxela.DataList:
		return d.ToF64Slice(), true
	case []float64:
		return d, true
	case moxela.IDataList:
		return d.ToF64Slice(), true
	}
	unsupported(builder, data)
	return nil, false
}

func CreateBarChart(config BarChartConfig) *plot {
	values, ok := numbersOf("CreateBarChart", config.Data)
	if !ok {
		return nil
	}
	return createBarChart(config.Title, config.XAxisName, config.YAxisName, config.XAxis, values, config.BarWidth, config.ErrorBars)
}

func CreateFunctionPlot(config FunctionPlotConfig) *plot {
	return createFunctionPlot(config.Title, config.XAxisName, config.YAxisName, config.Func,
		config.XMin, config.XMax, config.YMin, config.YMax)
}

func CreateHeatmapChart(config HeatmapChartConfig) *plot {
	var grid [][]float64
	switch d := config.Data.(type) {
	case *moxela.DataTable:
		grid = convertIDataTableToGrid(d)
	case [][]float64:
		grid = d
	case moxela.IDataTable:
		grid = convertIDataTableToGrid(d)
	default:
		unsupported("CreateHeatmapChart", config.Data)
		return nil
	}
	return createHeatmapChart(config.Title, config.XAxisName, config.YAxisName, grid, config.XAxis, config.YAxis,
		config.XAxis != nil, config.YAxis != nil, config.Colors, config.Alpha)
}

func CreateHistogram(config HistogramConfig) *plot {
	values, ok := numbersOf("CreateHistogram", config.Data)
	if !ok {
		return nil
	}
	return createHistogram(config.Title, config.XAxisName, config.YAxisName, values, config.Bins)
}

func autoGenerateXAxisForDataList(lists []*moxela.DataList) []float64 {
	if len(lists) == 0 {
		return nil
	}
	return countingAxis(len(lists[0].ToF64Slice()))
}

func autoGenerateXAxisForIDataList(lists []moxela.IDataList) []float64 {
	if len(lists) == 0 {
		return nil
	}
	return countingAxis(len(lists[0].ToF64Slice()))
}

func countingAxis(n int) []float64 {
	xs := make([]float64, n)
	for i := range xs {
		xs[i] = float64(i)
	}
	return xs
}

// drawLines reads the series of a line or step chart by kind; false for an unsupported kind.
func drawLines(p *plot, builder string, xs []float64, data any, stepStyle int) bool {
	switch d := data.(type) {
	case []*moxela.DataList:
		if xs == nil {
			xs = autoGenerateXAxisForDataList(d)
		}
		for i, l := range d {
			addLineSeries(p, l.GetName(), l.ToF64Slice(), xs, i, stepStyle)
		}
	case map[string][]float64:
		if xs == nil {
			longest := 0
			for _, values := range d {
				longest = max(longest, len(values))
			}
			xs = countingAxis(longest)
		}
		i := 0
		for name, values := range d {
			addLineSeries(p, name, values, xs, i, stepStyle)
			i++
		}
	case []moxela.IDataList:
		if xs == nil {
			xs = autoGenerateXAxisForIDataList(d)
		}
		for i, l := range d {
			addLineSeries(p, l.GetName(), l.ToF64Slice(), xs, i, stepStyle)
		}
	default:
		unsupported(builder, data)
		return false
	}
	return true
}

func CreateLineChart(config LineChartConfig) *plot {
	p := newPlot(config.Title, config.XAxisName, config.YAxisName)
	if !drawLines(p, "CreateLineChart", config.XAxis, config.Data, 0) {
		return nil
	}
	return p
}

func CreateStepChart(config StepChartConfig) *plot {
	p := newPlot(config.Title, config.XAxisName, config.YAxisName)
	style := stepStyleOf(config.StepStyle)
	if !drawLines(p, "CreateStepChart", config.XAxis, config.Data, style) {
		return nil
	}
	return p
}

func convertDataListToXYPairs(l *moxela.DataList) [][]float64 {
	return pairsOf("convertDataListToXYPairs", l.GetName(), l.ToF64Slice())
}

func convertIDataListToXYPairs(l moxela.IDataList) [][]float64 {
	return pairsOf("convertIDataListToXYPairs", l.GetName(), l.ToF64Slice())
}

func pairsOf(step, name string, values []float64) [][]float64 {
	if len(values)%2 != 0 {
		moxela.LogWarning("gplot", step, "DataList %s has odd number of values, last value will be ignored", name)
		values = values[:len(values)-1]
	}
	points := make([][]float64, 0, len(values)/2)
	for i := 0; i+1 < len(values); i += 2 {
		points = append(points, []float64{values[i], values[i+1]})
	}
	return points
}

func CreateScatterPlot(config ScatterPlotConfig) *plot {
	p := newPlot(config.Title, config.XAxisName, config.YAxisName)
	switch d := config.Data.(type) {
	case []*moxela.DataList:
		for i, l := range d {
			addScatterSeries(p, l.GetName(), convertDataListToXYPairs(l), i)
		}
	case map[string][][]float64:
		i := 0
		for name, points := range d {
			addScatterSeries(p, name, points, i)
			i++
		}
	case []moxela.IDataList:
		for i, l := range d {
			addScatterSeries(p, l.GetName(), convertIDataListToXYPairs(l), i)
		}
	default:
		unsupported("CreateScatterPlot", config.Data)
		return nil
	}
	return p
}

func SaveChart(p *plot, fileName string) {
	savePlot(p, fileName)
}
