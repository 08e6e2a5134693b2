// Draws the example images of this folder: run it here with build/bin/moxela-run examples.go.
package main

import (
	"math"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/gplot"
)

func main() {
	gplot.SaveChart(gplot.CreateBarChart(gplot.BarChartConfig{
		Title:     "Quarterly sales",
		XAxis:     []string{"Q1", "Q2", "Q3", "Q4"},
		Data:      moxela.NewDataList(12.5, 17, 9.5, 21),
		XAxisName: "Quarter",
		YAxisName: "Sales (k)",
		BarWidth:  40,
		ErrorBars: []float64{1.5, 2, 1, 2.5},
	}), "bar.png")

	gplot.SaveChart(gplot.CreateFunctionPlot(gplot.FunctionPlotConfig{
		Title: "Damped wave",
		Func:  func(x float64) float64 { return math.Exp(-x/6) * math.Sin(2*x) },
		XMin:  0,
		XMax:  15,
	}), "function.png")

	grid := make([][]float64, 12)
	for r := range grid {
		grid[r] = make([]float64, 16)
		for c := range grid[r] {
			grid[r][c] = math.Sin(float64(c)/3) + math.Cos(float64(r)/2)
		}
	}
	gplot.SaveChart(gplot.CreateHeatmapChart(gplot.HeatmapChartConfig{
		Title: "Heat map", XAxisName: "column", YAxisName: "row", Data: grid,
	}), "heatmap.png")

	values := make([]float64, 0, 5000)
	seed := uint64(7)
	for i := 0; i < 5000; i++ {
		// The sum of uniform numbers is close to normal.
		sum := 0.0
		for k := 0; k < 12; k++ {
			seed = seed*6364136223846793005 + 1442695040888963407
			sum += float64(seed>>11) / float64(1<<53)
		}
		values = append(values, (sum-6)*15+100)
	}
	gplot.SaveChart(gplot.CreateHistogram(gplot.HistogramConfig{
		Title: "Histogram", Data: values, XAxisName: "score", YAxisName: "count", Bins: 30,
	}), "histogram.png")

	lines := []*moxela.DataList{
		moxela.NewDataList(3, 4, 3.5, 5, 6, 5.5, 7).SetName("north"),
		moxela.NewDataList(2, 2.5, 4, 3.5, 4.5, 6, 6.5).SetName("south"),
		moxela.NewDataList(1, 1.5, 2, 3, 2.5, 3.5, 4).SetName("east"),
	}
	gplot.SaveChart(gplot.CreateLineChart(gplot.LineChartConfig{
		Title: "Lines", Data: lines, XAxisName: "week", YAxisName: "orders",
	}), "line.png")
	gplot.SaveChart(gplot.CreateStepChart(gplot.StepChartConfig{
		Title: "Steps (mid)", Data: lines[:2], XAxisName: "week", YAxisName: "orders", StepStyle: "mid",
	}), "step.png")

	gplot.SaveChart(gplot.CreateScatterPlot(gplot.ScatterPlotConfig{
		Title: "Scatter",
		Data: []*moxela.DataList{
			moxela.NewDataList(1, 2, 2, 3, 3, 2.5, 4, 4.5, 5, 4).SetName("first"),
			moxela.NewDataList(1, 4, 2, 5, 3, 4.5, 4, 6, 5, 5.5).SetName("second"),
			moxela.NewDataList(1.5, 1, 2.5, 1.5, 3.5, 1, 4.5, 2).SetName("third"),
		},
		XAxisName: "x", YAxisName: "y",
	}), "scatter.png")
}
