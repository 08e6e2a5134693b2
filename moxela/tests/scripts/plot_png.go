// Saves a line chart as a PNG image taken by the headless browser, and shows what a failed
// snapshot reports when no render service is configured.
package main

import (
	"bytes"
	"fmt"
	"os"
	"path/filepath"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/plot"
)

func main() {
	dir, err := os.MkdirTemp("", "plot-png-")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(dir)

	var series []moxela.IDataList
	for s := 0; s < 3; s++ {
		series = append(series, moxela.NewDataList(s+1, s+3, s+2, s+5).SetName(fmt.Sprintf("s%d", s)))
	}
	chart := plot.CreateLineChart(plot.LineChartConfig{Title: "Lines"}, series...)
	target := filepath.Join(dir, "lines.png")
	fmt.Println(plot.SavePNG(chart, target))
	b, _ := os.ReadFile(target)
	fmt.Println(len(b) > 1000, bytes.HasPrefix(b, []byte("\x89PNG\r\n\x1a\n")))

	// The page is taken with animation off, and the flag stays off.
	fmt.Println(bytes.Contains(chart.RenderContent(), []byte(`"animation":false`)))

	err = plot.SavePNG(chart, filepath.Join(dir, "missing", "lines.png"), false)
	fmt.Println(err != nil && bytes.HasPrefix([]byte(err.Error()), []byte("failed to render chart to PNG: open ")))
	_, err = os.Stat(filepath.Join(dir, "missing"))
	fmt.Println(os.IsNotExist(err))
}
