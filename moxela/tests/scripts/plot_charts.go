// Builds every kind of web chart, saves each as an HTML page and checks what the builders
// write back into the caller's values.
package main

import (
	"fmt"
	"io"
	"os"
	"path/filepath"
	"strings"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/plot"
)

// page is a chart of the script's own making.
type page struct{ text string }

func (p page) Render(w io.Writer) error {
	_, err := io.WriteString(w, p.text)
	return err
}
func (p page) RenderContent() []byte { return []byte(p.text) }

// broken fails to render after writing a little.
type broken struct{}

func (broken) Render(w io.Writer) error {
	io.WriteString(w, "<html>")
	return fmt.Errorf("no more pages")
}
func (broken) RenderContent() []byte { return nil }

func main() {
	dir, err := os.MkdirTemp("", "plot-charts-")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(dir)

	sales := moxela.NewDataList(3, 5, 2).SetName("sales")
	costs := moxela.NewDataList(1, 4, 1, 6).SetName("costs")
	levels := moxela.NewDataList("low", "high", "low")

	boxes := []plot.BoxPlotSeries{
		{Name: "A", Data: []moxela.IDataList{sales, costs}},
		{Name: "B", Data: []moxela.IDataList{costs, sales}, Color: "#000000"},
		{Name: "C", Data: []moxela.IDataList{sales, sales}},
	}
	points := []plot.KlinePoint{
		{Date: time.Date(2024, 3, 6, 0, 0, 0, 0, time.UTC), Open: 10, High: 12, Low: 9, Close: 11},
		{Date: time.Date(2024, 3, 5, 0, 0, 0, 0, time.UTC), Open: 8, High: 10.5, Low: 7, Close: 10},
	}
	maxima := map[string]float32{"speed": 10}
	radar := []plot.RadarSeries{{Name: "x", Values: []float32{1, 5, 2}}, {Name: "y", Values: []float32{3, 4}, Color: "red"}}
	min := 0.0

	charts := []struct {
		name  string
		chart plot.Renderable
	}{
		{"bar", plot.CreateBarChart(plot.BarChartConfig{Title: "Sales <&> \"costs\"", ShowLabels: true}, sales, costs)},
		{"line", plot.CreateLineChart(plot.LineChartConfig{Smooth: true, FillArea: true, Theme: plot.ThemeMacarons}, sales, levels)},
		{"boxplot", plot.CreateBoxPlot(plot.BoxPlotConfig{YAxisMin: &min}, boxes...)},
		{"kline", plot.CreateKlineChart(plot.KlineChartConfig{DateFormat: "YYYY/MM/DD", DataZoom: true}, points...)},
		{"scatter", plot.CreateScatterChart(plot.ScatterChartConfig{Symbol: []string{"rect"}}, map[string][]plot.ScatterPoint{"p": {{X: 1, Y: 2}, {X: 2.5, Y: 0.5}}})},
		{"pie", plot.CreatePieChart(plot.PieChartConfig{ShowPercent: true, Theme: plot.ThemeChalk}, plot.PieItem{Name: "a", Value: 1}, plot.PieItem{Name: "b", Value: 3})},
		{"funnel", plot.CreateFunnelChart(plot.FunnelChartConfig{ShowLabels: true}, map[string]float64{"visit": 100})},
		{"gauge", plot.CreateGaugeChart(plot.GaugeChartConfig{SeriesName: "speed"}, 72.5)},
		{"radar", plot.CreateRadarChart(plot.RadarChartConfig{Indicators: []string{"p", "q", "r"}, MaxValues: maxima}, radar)},
		{"sankey", plot.CreateSankeyChart(plot.SankeyChartConfig{Nodes: []string{"a", "b"}}, plot.SankeyLink{Source: "a", Target: "b", Value: 1.5})},
		{"themeriver", plot.CreateThemeRiverChart(plot.ThemeRiverChartConfig{}, plot.ThemeRiverData{Date: "2024/01/01", Value: 3, Name: "x"}, plot.ThemeRiverData{Date: "2024/01/02", Value: 4, Name: "x"})},
		{"wordcloud", plot.CreateWordCloud(plot.WordCloudConfig{Shape: plot.WordCloudShapeDiamond}, moxela.NewDataList("go", "go", 2))},
	}
	for _, c := range charts {
		path := filepath.Join(dir, c.name+".html")
		err := plot.SaveHTML(c.chart, path, false)
		b, _ := os.ReadFile(path)
		text := string(b)
		fmt.Printf("%-10s %v %T page=%v animation-off=%v\n", c.name, err, c.chart,
			strings.HasPrefix(text, "<!DOCTYPE html>"), strings.Contains(text, `"animation":false`))
	}

	// What the builders wrote back: colours, sorted points, derived maxima.
	fmt.Println(boxes[0].Color, boxes[1].Color, boxes[2].Color)
	fmt.Println(points[0].Date.Format("2006-01-02"), points[1].Date.Format("2006-01-02"))
	fmt.Println(maxima, radar[0].Color, radar[1].Color)
	// Without s... the builder colours its own copy of the records.
	single := plot.BoxPlotSeries{Name: "D", Data: []moxela.IDataList{sales}}
	plot.CreateBoxPlot(plot.BoxPlotConfig{}, single)
	fmt.Printf("%q\n", single.Color)

	// The title reaches the page escaped for each place it lands.
	b, _ := os.ReadFile(filepath.Join(dir, "bar.html"))
	fmt.Println(strings.Contains(string(b), "<title>Sales &lt;&amp;&gt; &#34;costs&#34;</title>"),
		strings.Contains(string(b), `"text":"Sales \u003c\u0026\u003e \"costs\""`))

	// Empty calls give nil charts.
	fmt.Println(plot.CreateBarChart(plot.BarChartConfig{}) == nil, plot.CreatePieChart(plot.PieChartConfig{}) == nil,
		plot.CreateWordCloud(plot.WordCloudConfig{}, moxela.NewDataList()) == nil,
		plot.CreateScatterChart(plot.ScatterChartConfig{}, nil) == nil)

	// A chart of the script's own type is written exactly as its Render writes it.
	own := filepath.Join(dir, "own.html")
	fmt.Println(plot.SaveHTML(page{"<p>mine</p>"}, own))
	b, _ = os.ReadFile(own)
	fmt.Println(string(b))
	fmt.Println(plot.SaveHTML(broken{}, own))
	b, _ = os.ReadFile(own)
	fmt.Println(string(b))
	fmt.Println(plot.SaveHTML(charts[0].chart, filepath.Join(dir, "missing", "x.html")) != nil)

	// Saving as PNG checks its arguments before anything else.
	fmt.Println(plot.SavePNG(charts[0].chart, filepath.Join(dir, "x.png"), true, false))
	fmt.Println(plot.SavePNG(page{"x"}, filepath.Join(dir, "noext")) != nil)

	// Label and title positions share texts but not types.
	fmt.Printf("%T %T %v\n", plot.LabelPositionBottom, plot.PositionBottom, string(plot.LabelPositionBottom) == string(plot.PositionBottom))
	fmt.Println(plot.ThemeRiverAxisTypeTime, plot.ThemePurplePassion, plot.WordCloudShapeRoundRect)
}
