// Parquet files from scripts: writing, inspecting, reading columns and row groups, streaming,
// and the calculation filter and rewrite.
package main

import (
	"context"
	"fmt"
	"os"
	"path/filepath"
	"strings"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/parquet"
)

func describe(t *moxela.DataTable) {
	rows, cols := t.Size()
	fmt.Print(rows, "x", cols, ":")
	for i := 0; i < t.NumCols(); i++ {
		fmt.Print(" ", t.GetColNameByNumber(i))
	}
	fmt.Println()
}

func main() {
	dir, _ := os.MkdirTemp("", "parquet-script")
	defer os.RemoveAll(dir)
	path := filepath.Join(dir, "t.parquet")

	when := time.Date(2024, 3, 1, 12, 30, 0, 5, time.FixedZone("X", 3600))
	dt := moxela.NewDataTable(
		moxela.NewDataList(nil, 3, "4").SetName("n"),
		moxela.NewDataList(float32(1.5), 2, "2.25").SetName("f"),
		moxela.NewDataList("a", 1, nil).SetName("s"),
		moxela.NewDataList(when, "x", nil).SetName("when"),
		moxela.NewDataList(true, "false", 0).SetName("ok"),
		moxela.NewDataList(nil, nil, nil).SetName("none"),
	)
	fmt.Println("write:", parquet.Write(dt, path))
	entries, _ := os.ReadDir(dir)
	fmt.Println("files:", len(entries))

	info, err := parquet.Inspect(path)
	fmt.Println(err, info.NumRows, info.NumRowGroups, info.Version, info.CreatedBy, len(info.Metadata))
	for _, c := range info.Columns {
		fmt.Println(" ", c.Name, c.PhysicalType, c.LogicalType, c.Repetition)
	}
	fmt.Println(" groups:", len(info.RowGroups), info.RowGroups[0].NumRows)

	back, err := parquet.Read(context.Background(), path, parquet.ReadOptions{})
	fmt.Println("read:", err)
	describe(back)
	for r := 0; r < 3; r++ {
		row := back.GetRow(r).Data()
		for _, v := range row {
			fmt.Printf(" %T(%v)", v, v)
		}
		fmt.Println()
	}

	picked, err := parquet.Read(nil, path, parquet.ReadOptions{Columns: []string{"s", "n", "s"}})
	fmt.Println("picked:", err)
	describe(picked)
	_, err = parquet.Read(nil, path, parquet.ReadOptions{Columns: []string{"x"}})
	fmt.Println(err)
	_, err = parquet.Read(nil, path, parquet.ReadOptions{RowGroups: []int{3}})
	fmt.Println(err)
	col, err := parquet.ReadColumn(nil, path, "f", parquet.ReadColumnOptions{MaxValues: 1})
	fmt.Println("column:", err, col.Data())

	_, err = parquet.Inspect(filepath.Join(dir, "missing.parquet"))
	fmt.Println(strings.ReplaceAll(err.Error(), dir, "DIR"))
	ctx, cancel := context.WithCancel(context.Background())
	cancel()
	_, err = parquet.Read(ctx, path, parquet.ReadOptions{})
	fmt.Println(err)

	// 2500 rows: x = i, price = i % 20.
	xs, prices := make([]any, 2500), make([]any, 2500)
	for i := range xs {
		xs[i] = float64(i)
		prices[i] = i % 20
	}
	big := filepath.Join(dir, "big.parquet")
	fmt.Println(parquet.Write(moxela.NewDataTable(moxela.NewDataList(xs...).SetName("x"), moxela.NewDataList(prices...).SetName("price")), big))

	tables, errs := parquet.Stream(context.Background(), big, parquet.ReadOptions{}, 600)
	for t := range tables {
		rows, _ := t.Size()
		fmt.Print(rows, " ")
	}
	fmt.Println("stream end:", <-errs)
	tables, errs = parquet.Stream(context.Background(), big, parquet.ReadOptions{Columns: []string{"nope"}}, 600)
	for range tables {
		fmt.Println("unexpected table")
	}
	fmt.Println(<-errs)
	tables, errs = parquet.Stream(context.Background(), big, parquet.ReadOptions{}, 0)
	for range tables {
		fmt.Println("unexpected table")
	}
	fmt.Println("zero batch:", <-errs)

	kept, err := parquet.FilterWithCCL(nil, big, "['price'] > 17")
	fmt.Println("filter:", err)
	describe(kept)
	firsts, _ := parquet.FilterWithCCL(nil, big, "# < 5")
	describe(firsts)
	_, err = parquet.FilterWithCCL(nil, big, "A = 1")
	fmt.Println(err)

	fmt.Println("apply:", parquet.ApplyCCL(nil, big, "NEW('double') = ['x'] * 2\n['price'] = SUM(['price'])"))
	info, _ = parquet.Inspect(big)
	for _, g := range info.RowGroups {
		fmt.Print(g.NumRows, " ")
	}
	fmt.Println(info.Columns[2].Name, info.Columns[2].PhysicalType)
	after, _ := parquet.Read(nil, big, parquet.ReadOptions{})
	fmt.Println(after.GetRow(1001).Data())
	fmt.Println(parquet.ApplyCCL(nil, big, "NEW('bad') = 1 / UNKNOWNFN(['x'])"))
	entries, _ = os.ReadDir(dir)
	fmt.Println("files:", len(entries))
}
