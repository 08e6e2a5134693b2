// Image charts from scripts: the data kinds each builder reads, the warnings of bad input, the
// files SaveChart writes, and a function that panics while its plot is saved.
package main

import (
	"bytes"
	"encoding/binary"
	"fmt"
	"math"
	"os"
	"path/filepath"
	"strings"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/gplot"
	"github.com/brimvale-works/moxela/moxs"
)

// recorded gives and clears what the library recorded so far. Records pass a queue on their way
// into the buffer, so a marker logged last shows when every earlier one has arrived.
func recorded() []moxela.ErrorInfo {
	moxela.LogWarning("script", "marker", "end")
	for {
		errs := moxela.GetAllErrors()
		if n := len(errs); n > 0 && errs[n-1].FuncName == "marker" {
			moxela.ClearErrors()
			return errs[:n-1]
		}
		time.Sleep(time.Millisecond)
	}
}

// warnings prints and clears what the library recorded since the last call.
func warnings(what string) {
	var got []string
	for _, e := range recorded() {
		got = append(got, fmt.Sprintf("%s.%s: %q", e.PackageName, e.FuncName, e.Message))
	}
	fmt.Printf("%s: %d warning(s)\n", what, len(got))
	for _, g := range got {
		fmt.Println("  ", g)
	}
}

func built(what string, p any) {
	fmt.Printf("%s built: %v\n", what, p != nil && !isNilPlot(p))
}

func isNilPlot(p any) bool { return fmt.Sprint(p) == "<nil>" }

func main() {
	moxela.Config.SetDontPanic(true)
	recorded()
	fmt.Printf("%T\n", gplot.CreateHistogram(gplot.HistogramConfig{Data: []float64{1}, Bins: 1}))

	// Bar charts: a list, numbers and a shorthand list; then kinds and values refused.
	for _, data := range []any{moxela.NewDataList(3, 5, 2), []float64{3, 5, 2}, moxs.DL.Of(3, 5, 2)} {
		built(fmt.Sprintf("bars of %T", data), gplot.CreateBarChart(gplot.BarChartConfig{XAxis: []string{"a", "b", "c"}, Data: data, ErrorBars: []float64{1, 1, 1}}))
	}
	warnings("bars")
	built("bars of 7", gplot.CreateBarChart(gplot.BarChartConfig{Data: 7}))
	built("bars of nothing", gplot.CreateBarChart(gplot.BarChartConfig{}))
	built("bars of []int", gplot.CreateBarChart(gplot.BarChartConfig{Data: []int{1, 2}}))
	built("bars -5 wide", gplot.CreateBarChart(gplot.BarChartConfig{Data: []float64{1}, BarWidth: -5}))
	built("bars with two errors", gplot.CreateBarChart(gplot.BarChartConfig{Data: []float64{3, 5, 2}, ErrorBars: []float64{1, 1}}))
	warnings("refused bars")

	// Function plots take a script closure.
	calls := 0
	square := func(x float64) float64 { calls++; return x * x }
	f := gplot.CreateFunctionPlot(gplot.FunctionPlotConfig{Title: "Square", Func: square})
	fmt.Println("function samples at build:", calls)

	// Heat maps of a table, a 2D list and a shorthand table.
	table := moxela.NewDataTable(moxela.NewDataList(1, "a"), moxela.NewDataList(nil, 2.5))
	for _, data := range []any{table, [][]float64{{1, 2}, {3, 4}}, moxs.DT.Of([][]any{{1, 2}, {3, 4}})} {
		built(fmt.Sprintf("heat map of %T", data), gplot.CreateHeatmapChart(gplot.HeatmapChartConfig{Data: data}))
	}
	built("heat map of an empty table", gplot.CreateHeatmapChart(gplot.HeatmapChartConfig{Data: moxela.NewDataTable()}))
	built("heat map of [][]float64{{}}", gplot.CreateHeatmapChart(gplot.HeatmapChartConfig{Data: [][]float64{{}}}))
	built("heat map of a string", gplot.CreateHeatmapChart(gplot.HeatmapChartConfig{Data: "grid"}))
	warnings("heat maps")

	// Histograms.
	built("histogram", gplot.CreateHistogram(gplot.HistogramConfig{Data: moxela.NewDataList(1, 2, 2, 3), Bins: 3}))
	built("histogram of 0 bins", gplot.CreateHistogram(gplot.HistogramConfig{Data: []float64{1, 2}}))
	built("histogram with NaN", gplot.CreateHistogram(gplot.HistogramConfig{Data: []float64{1, math.NaN()}, Bins: 2}))
	warnings("histograms")

	// Line and step charts.
	a := moxela.NewDataList(1, 2, 3).SetName("a")
	b := moxela.NewDataList(1, 2, 3, 4).SetName("b")
	built("lines of two lists", gplot.CreateLineChart(gplot.LineChartConfig{Data: []*moxela.DataList{a, b}}))
	built("lines of a map", gplot.CreateLineChart(gplot.LineChartConfig{Data: map[string][]float64{"only": {1, 2, 3}}}))
	built("lines of shorthand lists", gplot.CreateLineChart(gplot.LineChartConfig{Data: []moxela.IDataList{moxs.DL.Of(1, 2), moxs.DL.Of(3, 4)}}))
	built("lines of one list", gplot.CreateLineChart(gplot.LineChartConfig{Data: a}))
	built("lines of no lists", gplot.CreateLineChart(gplot.LineChartConfig{Data: []*moxela.DataList{}}))
	warnings("lines")
	built("steps mid", gplot.CreateStepChart(gplot.StepChartConfig{Data: []*moxela.DataList{a}, StepStyle: "mid"}))
	built("steps Mid of a number", gplot.CreateStepChart(gplot.StepChartConfig{Data: 3, StepStyle: "Mid"}))
	warnings("steps")

	// Scatter plots.
	odd := moxela.NewDataList(1, 2, 3, 4, 5).SetName("odd")
	built("scatter of lists", gplot.CreateScatterPlot(gplot.ScatterPlotConfig{Data: []*moxela.DataList{odd}}))
	built("scatter of a map", gplot.CreateScatterPlot(gplot.ScatterPlotConfig{Data: map[string][][]float64{"m": {{1, 2}, {3}, {4, 5}}}}))
	built("scatter with infinity", gplot.CreateScatterPlot(gplot.ScatterPlotConfig{Data: map[string][][]float64{"inf": {{math.Inf(1), 2}}}}))
	warnings("scatter")

	// Saving.
	dir, err := os.MkdirTemp("", "gplot-script-")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(dir)
	gplot.SaveChart(f, filepath.Join(dir, "chart.PNG"))
	png, _ := os.ReadFile(filepath.Join(dir, "chart.PNG"))
	fmt.Println("png:", bytes.HasPrefix(png, []byte("\x89PNG")), binary.BigEndian.Uint32(png[16:]), binary.BigEndian.Uint32(png[20:]))
	fmt.Println("function samples after a save:", calls)
	for _, name := range []string{"chart.svg", "chart.jpg", "chart.tiff", "chart.pdf", "chart.eps", "chart.tex"} {
		gplot.SaveChart(f, filepath.Join(dir, name))
		content, _ := os.ReadFile(filepath.Join(dir, name))
		fmt.Printf("%s: %x\n", name, content[:min(4, len(content))])
	}
	gplot.SaveChart(f, filepath.Join(dir, "chart"))
	gplot.SaveChart(f, filepath.Join(dir, "chart.gif"))
	for _, e := range recorded() {
		fmt.Println(e.Level == moxela.LogLevelFatal, e.FuncName, strings.ReplaceAll(e.Message, dir, "DIR"))
	}

	// A closure that panics while the plot is drawn: the panic reaches the caller, no file is written.
	broken := false
	failing := gplot.CreateFunctionPlot(gplot.FunctionPlotConfig{Func: func(x float64) float64 {
		if broken {
			panic(fmt.Sprintf("no value at %v", x))
		}
		return x
	}})
	broken = true
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		gplot.SaveChart(failing, filepath.Join(dir, "failing.png"))
	}()
	_, err = os.Stat(filepath.Join(dir, "failing.png"))
	fmt.Println("failing.png exists:", err == nil)
	entries, _ := os.ReadDir(dir)
	fmt.Println("files:", len(entries))
}
