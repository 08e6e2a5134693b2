// Package plot as scripts import it: web charts built from lists and records, saved as HTML pages
// or PNG images. Functions declared without a body are natives (moxela/plot/symbols.cpp); the Go
// functions here take maps apart and write colours, maxima and sorted points back into the
// caller's records, as the builders promise.
package plot

import (
	"bytes"
	"io"
	"sort"
	"time"

	"github.com/brimvale-works/moxela"
)

// Theme names a chart theme; other texts pass through ("white" and "dark" are built in).
type Theme string

const (
	ThemeChalk         Theme = "chalk"
	ThemeEssos         Theme = "essos"
	ThemeInfographic   Theme = "infographic"
	ThemeMacarons      Theme = "macarons"
	ThemePurplePassion Theme = "purple-passion"
	ThemeRoma          Theme = "roma"
	ThemeRomantic      Theme = "romantic"
	ThemeShine         Theme = "shine"
	ThemeVintage       Theme = "vintage"
	ThemeWalden        Theme = "walden"
	ThemeWesteros      Theme = "westeros"
	ThemeWonderland    Theme = "wonderland"
)

// Position says where a title or a legend sits.
type Position string

const (
	PositionTop    Position = "top"
	PositionLeft   Position = "left"
	PositionRight  Position = "right"
	PositionBottom Position = "bottom"
)

// LabelPosition says where value labels sit.
type LabelPosition string

const (
	LabelPositionTop               LabelPosition = "top"
	LabelPositionLeft              LabelPosition = "left"
	LabelPositionRight             LabelPosition = "right"
	LabelPositionBottom            LabelPosition = "bottom"
	LabelPositionInside            LabelPosition = "inside"
	LabelPositionInsideLeft        LabelPosition = "insideLeft"
	LabelPositionInsideRight       LabelPosition = "insideRight"
	LabelPositionInsideTop         LabelPosition = "insideTop"
	LabelPositionInsideBottom      LabelPosition = "insideBottom"
	LabelPositionInsideTopLeft     LabelPosition = "insideTopLeft"
	LabelPositionInsideBottomLeft  LabelPosition = "insideBottomLeft"
	LabelPositionInsideTopRight    LabelPosition = "insideTopRight"
	LabelPositionInsideBottomRight LabelPosition = "insideBottomRight"
)

// ThemeRiverAxisType names the theme river's axis type.
type ThemeRiverAxisType string

const ThemeRiverAxisTypeTime ThemeRiverAxisType = "time"

// WordCloudShape names the outline of a word cloud.
type WordCloudShape string

const (
	WordCloudShapeCircle    WordCloudShape = "circle"
	WordCloudShapeRect      WordCloudShape = "rect"
	WordCloudShapeRoundRect WordCloudShape = "roundRect"
	WordCloudShapeTriangle  WordCloudShape = "triangle"
	WordCloudShapeDiamond   WordCloudShape = "diamond"
	WordCloudShapePin       WordCloudShape = "pin"
	WordCloudShapeArrow     WordCloudShape = "arrow"
)

type BarChartConfig struct {
	Width            string
	Height           string
	BackgroundColor  string
	Theme            Theme
	Title            string
	Subtitle         string
	TitlePos         Position
	HideLegend       bool
	LegendPos        Position
	XAxis            []string
	XAxisName        string
	YAxisName        string
	YAxisMin         *float64
	YAxisMax         *float64
	YAxisSplitNumber *int
	YAxisFormatter   string
	Colors           []string
	ShowLabels       bool
	LabelPos         LabelPosition
}

type LineChartConfig struct {
	Width            string
	Height           string
	BackgroundColor  string
	Theme            Theme
	Title            string
	Subtitle         string
	TitlePos         Position
	HideLegend       bool
	LegendPos        Position
	XAxis            []string
	XAxisName        string
	YAxisName        string
	YAxis            []string
	YAxisMin         *float64
	YAxisMax         *float64
	YAxisSplitNumber *int
	YAxisFormatter   string
	Colors           []string
	ShowLabels       bool
	LabelPos         string
	Smooth           bool
	FillArea         bool
}

type BoxPlotConfig struct {
	Width            string
	Height           string
	BackgroundColor  string
	Theme            Theme
	Title            string
	Subtitle         string
	TitlePos         Position
	HideLegend       bool
	LegendPos        Position
	XAxis            []string
	XAxisName        string
	YAxisName        string
	YAxisMin         *float64
	YAxisMax         *float64
	YAxisSplitNumber *int
	YAxisFormatter   string
}

type BoxPlotSeries struct {
	Name  string
	Data  []moxela.IDataList
	Color string
	Fill  bool
}

type KlineChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	DateFormat      string
	DataZoom        bool
}

type KlinePoint struct {
	Date  time.Time `json:"date"`
	Open  float64   `json:"open"`
	High  float64   `json:"high"`
	Low   float64   `json:"low"`
	Close float64   `json:"close"`
}

type ScatterChartConfig struct {
	Width            string
	Height           string
	BackgroundColor  string
	Theme            Theme
	Title            string
	Subtitle         string
	TitlePos         Position
	HideLegend       bool
	LegendPos        Position
	XAxisName        string
	XAxisMin         *float64
	XAxisMax         *float64
	XAxisSplitNumber *int
	XAxisFormatter   string
	YAxisName        string
	YAxisMin         *float64
	YAxisMax         *float64
	YAxisSplitNumber *int
	YAxisFormatter   string
	Colors           []string
	ShowLabels       bool
	LabelPos         LabelPosition
	SplitLine        bool
	Symbol           []string
	SymbolSize       int
}

type ScatterPoint struct {
	X float64
	Y float64
}

type PieItem struct {
	Name  string
	Value float64
}

type PieChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	HideLegend      bool
	LegendPos       Position
	Colors          []string
	ShowLabels      bool
	ShowPercent     bool
	LabelPos        LabelPosition
	RoseType        string
	Radius          []string
	Center          []string
}

type FunnelChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	HideLegend      bool
	LegendPos       Position
	ShowLabels      bool
	LabelPos        LabelPosition
}

type GaugeChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	HideLegend      bool
	LegendPos       Position
	SeriesName      string
}

type RadarSeries struct {
	Name   string
	Values []float32
	Color  string
}

type RadarChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	HideLegend      bool
	LegendPos       Position
	Indicators      []string
	MaxValues       map[string]float32
}

type SankeyLink struct {
	Source string  `json:"source"`
	Target string  `json:"target"`
	Value  float32 `json:"value"`
}

type SankeyChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	Nodes           []string
	Curveness       float32
	Color           string
	ShowLabels      bool
}

type ThemeRiverData struct {
	Date  string
	Value float64
	Name  string
}

type ThemeRiverChartConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	HideLegend      bool
	LegendPos       Position
	AxisType        ThemeRiverAxisType
	AxisData        []string
	AxisMin         *float64
	AxisMax         *float64
}

type WordCloudConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	Shape           WordCloudShape
	SizeRange       []float32
}

// calendarOptions are the page generator's calendar settings, carried by HeatMapConfig.
type calendarOptions struct {
	Range    []string
	Orient   string
	CellSize []string
	Top      string
	Left     string
	Right    string
	Bottom   string
}

// HeatMapConfig is carried for scripts; no builder takes it.
type HeatMapConfig struct {
	Width           string
	Height          string
	BackgroundColor string
	Theme           Theme
	Title           string
	Subtitle        string
	TitlePos        Position
	XAxis           []string
	YAxis           []string
	Colors          []string
	Min             *float64
	Max             *float64
	UseCalendar     bool
	CalendarOpts    *calendarOptions
}

// Renderable is a web chart as the save operations see it.
type Renderable interface {
	Render(w io.Writer) error
	RenderContent() []byte
}

// _Renderable lets a value of a script's own type stand for a Renderable.
type _Renderable struct {
	IValue         interface{}
	WRender        func(w io.Writer) error
	WRenderContent func() []byte
}

func (w _Renderable) Render(wr io.Writer) error { return w.WRender(wr) }
func (w _Renderable) RenderContent() []byte    { return w.WRenderContent() }

// chart is a chart made by the builders: its page comes from the page generator.
type chart struct{ handle uintptr }

func chartContent(c *chart) []byte

// Render writes the chart's page.
func (c *chart) Render(w io.Writer) error {
	_, err := w.Write(chartContent(c))
	return err
}

// RenderContent gives the chart's page.
func (c *chart) RenderContent() []byte { return chartContent(c) }

func createBar(config BarChartConfig, data []moxela.IDataList) *chart
func createLine(config LineChartConfig, data []moxela.IDataList) *chart
func createBoxPlot(config BoxPlotConfig, series []BoxPlotSeries) (*chart, []string)
func createKline(config KlineChartConfig, points []KlinePoint) *chart
func createScatter(config ScatterChartConfig, names []string, points [][]ScatterPoint) *chart
func createPie(config PieChartConfig, items []PieItem) *chart
func createFunnel(config FunnelChartConfig, names []string, values []float64) *chart
func createGauge(config GaugeChartConfig, value float64) *chart
func createRadar(config RadarChartConfig, series []RadarSeries, haveMax bool, maxNames []string, maxValues []float64) (*chart, []string, []float64, []string)
func createSankey(config SankeyChartConfig, links []SankeyLink) *chart
func createThemeRiver(config ThemeRiverChartConfig, items []ThemeRiverData) *chart
func createWordCloud(config WordCloudConfig, data moxela.IDataList) *chart
func saveHTML(c Renderable, render func() ([]byte, error), path string, animation []bool) error
func savePNG(c Renderable, content func() []byte, path string, useOnlineServiceOnFail []bool) error

// CreateBarChart draws one bar series per list.
func CreateBarChart(config BarChartConfig, data ...moxela.IDataList) *chart { return createBar(config, data) }

// CreateLineChart draws one line series per list.
func CreateLineChart(config LineChartConfig, data ...moxela.IDataList) *chart {
	return createLine(config, data)
}

// CreateBoxPlot draws one box per list; series without a colour get one, written into them.
func CreateBoxPlot(config BoxPlotConfig, series ...BoxPlotSeries) *chart {
	c, colors := createBoxPlot(config, series)
	for i := range colors {
		series[i].Color = colors[i]
	}
	return c
}

// CreateKlineChart draws candlesticks; the points are left sorted by date.
func CreateKlineChart(config KlineChartConfig, data ...KlinePoint) *chart {
	sort.SliceStable(data, func(i, j int) bool { return data[i].Date.Before(data[j].Date) })
	return createKline(config, data)
}

// CreateScatterChart draws one series per named set of points.
func CreateScatterChart(config ScatterChartConfig, data map[string][]ScatterPoint) *chart {
	names := make([]string, 0, len(data))
	points := make([][]ScatterPoint, 0, len(data))
	for name, p := range data {
		names = append(names, name)
		points = append(points, p)
	}
	return createScatter(config, names, points)
}

// CreatePieChart draws the items as slices of a ring or a pie.
func CreatePieChart(config PieChartConfig, data ...PieItem) *chart { return createPie(config, data) }

// CreateFunnelChart draws the named values as a funnel.
func CreateFunnelChart(config FunnelChartConfig, data map[string]float64) *chart {
	names := make([]string, 0, len(data))
	values := make([]float64, 0, len(data))
	for name, v := range data {
		names = append(names, name)
		values = append(values, v)
	}
	return createFunnel(config, names, values)
}

// CreateGaugeChart shows one value on a dial.
func CreateGaugeChart(config GaugeChartConfig, value float64) *chart { return createGauge(config, value) }

// CreateRadarChart draws value series over indicators; colours and derived maxima are written
// into the series and into config.MaxValues.
func CreateRadarChart(config RadarChartConfig, series []RadarSeries) *chart {
	maxNames := make([]string, 0, len(config.MaxValues))
	maxValues := make([]float64, 0, len(config.MaxValues))
	for name, v := range config.MaxValues {
		maxNames = append(maxNames, name)
		maxValues = append(maxValues, float64(v))
	}
	c, derivedNames, derivedValues, colors := createRadar(config, series, config.MaxValues != nil, maxNames, maxValues)
	if config.MaxValues != nil {
		for i, name := range derivedNames {
			config.MaxValues[name] = float32(derivedValues[i])
		}
	}
	for i := range colors {
		series[i].Color = colors[i]
	}
	return c
}

// CreateSankeyChart draws weighted links between named nodes.
func CreateSankeyChart(config SankeyChartConfig, data ...SankeyLink) *chart {
	return createSankey(config, data)
}

// CreateThemeRiverChart draws named values along a time axis as streams.
func CreateThemeRiverChart(config ThemeRiverChartConfig, data ...ThemeRiverData) *chart {
	return createThemeRiver(config, data)
}

// CreateWordCloud sizes the list's values by how often they occur.
func CreateWordCloud(config WordCloudConfig, data moxela.IDataList) *chart {
	return createWordCloud(config, data)
}

// SaveHTML writes the chart's page; animation is on unless the first switch says false.
func SaveHTML(chart Renderable, path string, animation ...bool) error {
	render := func() ([]byte, error) {
		var b bytes.Buffer
		err := chart.Render(&b)
		return b.Bytes(), err
	}
	return saveHTML(chart, render, path, animation)
}

// SavePNG writes the chart's image, taken by the headless browser.
func SavePNG(chart Renderable, path string, useOnlineServiceOnFail ...bool) error {
	content := func() []byte { return chart.RenderContent() }
	return savePNG(chart, content, path, useOnlineServiceOnFail)
}
