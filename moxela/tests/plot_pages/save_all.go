// Saves one chart of every web kind (and a few themes) into the folder named by
// PLOT_PAGES_DIR, for the page test that opens them in Chromium.
package main

import (
	"fmt"
	"os"
	"path/filepath"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/plot"
)

func main() {
	dir := os.Getenv("PLOT_PAGES_DIR")
	sales := moxela.NewDataList(3, 5, 2, 8).SetName("sales")
	costs := moxela.NewDataList(1, 4, 1, 6).SetName("costs")
	min := 0.0
	charts := map[string]plot.Renderable{
		"bar":        plot.CreateBarChart(plot.BarChartConfig{Title: "Bars </script><b>", ShowLabels: true}, sales, costs),
		"line":       plot.CreateLineChart(plot.LineChartConfig{Smooth: true, FillArea: true}, sales, costs),
		"line-chalk": plot.CreateLineChart(plot.LineChartConfig{Theme: plot.ThemeChalk, Title: "chalk"}, sales, costs),
		"bar-roma":   plot.CreateBarChart(plot.BarChartConfig{Theme: plot.ThemeRoma, Title: "roma"}, sales),
		"boxplot": plot.CreateBoxPlot(plot.BoxPlotConfig{YAxisMin: &min},
			plot.BoxPlotSeries{Name: "A", Data: []moxela.IDataList{sales, costs}},
			plot.BoxPlotSeries{Name: "B", Data: []moxela.IDataList{costs, sales}, Fill: true}),
		"kline": plot.CreateKlineChart(plot.KlineChartConfig{DataZoom: true},
			plot.KlinePoint{Date: time.Date(2024, 3, 5, 0, 0, 0, 0, time.UTC), Open: 8, High: 10.5, Low: 7, Close: 10},
			plot.KlinePoint{Date: time.Date(2024, 3, 6, 0, 0, 0, 0, time.UTC), Open: 10, High: 12, Low: 9, Close: 11}),
		"scatter": plot.CreateScatterChart(plot.ScatterChartConfig{SplitLine: true},
			map[string][]plot.ScatterPoint{"p": {{X: 1, Y: 2}, {X: 2, Y: 0.5}}, "q": {{X: 3, Y: 1}}}),
		"pie":    plot.CreatePieChart(plot.PieChartConfig{ShowLabels: true, ShowPercent: true}, plot.PieItem{Name: "a", Value: 1}, plot.PieItem{Name: "b", Value: 3}),
		"funnel": plot.CreateFunnelChart(plot.FunnelChartConfig{ShowLabels: true}, map[string]float64{"visit": 100, "cart": 40, "buy": 7}),
		"gauge":  plot.CreateGaugeChart(plot.GaugeChartConfig{SeriesName: "speed"}, 72.5),
		"radar": plot.CreateRadarChart(plot.RadarChartConfig{Indicators: []string{"p", "q", "r"}},
			[]plot.RadarSeries{{Name: "x", Values: []float32{1, 5, 2}}, {Name: "y", Values: []float32{3, 4, 1}}}),
		"sankey": plot.CreateSankeyChart(plot.SankeyChartConfig{Nodes: []string{"a", "b", "c"}, ShowLabels: true},
			plot.SankeyLink{Source: "a", Target: "b", Value: 2}, plot.SankeyLink{Source: "a", Target: "c", Value: 1}),
		"themeriver": plot.CreateThemeRiverChart(plot.ThemeRiverChartConfig{},
			plot.ThemeRiverData{Date: "2024/01/01", Value: 3, Name: "x"}, plot.ThemeRiverData{Date: "2024/01/02", Value: 4, Name: "x"},
			plot.ThemeRiverData{Date: "2024/01/01", Value: 2, Name: "y"}, plot.ThemeRiverData{Date: "2024/01/02", Value: 5, Name: "y"}),
		"wordcloud": plot.CreateWordCloud(plot.WordCloudConfig{SizeRange: []float32{14, 60}}, moxela.NewDataList("go", "go", "go", "chart", "data", "data", 2)),
	}
	for name, c := range charts {
		if err := plot.SaveHTML(c, filepath.Join(dir, name+".html"), false); err != nil {
			fmt.Println(name, err)
			os.Exit(1)
		}
	}
	fmt.Println(len(charts), "pages saved")
}
