// Package parquet as scripts import it: Parquet files read into tables and written from them,
// streamed in record batches, filtered and rewritten with the calculation language. Functions
// declared without a body are natives (moxela/parquet/symbols.cpp).
package parquet

import (
	"context"

	"github.com/brimvale-works/moxela"
)

// ReadOptions chooses columns (by schema path) and row groups; empty means all of them.
type ReadOptions struct {
	Columns   []string
	RowGroups []int
}

// ReadColumnOptions chooses row groups; MaxValues is accepted and not applied.
type ReadColumnOptions struct {
	RowGroups []int
	MaxValues int64
}

// ColumnInfo describes one leaf column of a file.
type ColumnInfo struct {
	Name         string
	PhysicalType string
	LogicalType  string
	Repetition   string
}

// RowGroupInfo gives one row group's sizes as its footer entry states them.
type RowGroupInfo struct {
	NumRows             int64
	TotalByteSize       int64
	TotalCompressedSize int64
}

// FileInfo is what Inspect reports of a file's footer.
type FileInfo struct {
	NumRows      int64
	NumRowGroups int
	Version      string
	CreatedBy    string
	Metadata     map[string]string
	Columns      []ColumnInfo
	RowGroups    []RowGroupInfo
}

type batchReader struct{ handle uintptr }
type recordBatch struct{ handle uintptr }

func inspect(path string) ([]string, []string, []string, []int64, error)
func read(path string, columns []string, rowGroups []int64, stopped func() bool) (*moxela.DataTable, error)
func filterWithCCL(path string, expr string, stopped func() bool) (*moxela.DataTable, error)
func applyCCL(path string, script string, stopped func() bool) error
func openBatches(path string, columns []string, rowGroups []int64, batchSize int) (*batchReader, error)
func nextBatch(r *batchReader) (*recordBatch, error)
func closeBatches(r *batchReader)
func recordToDataTable(b *recordBatch) *moxela.DataTable
func releaseBatch(b *recordBatch)

// Write stores the table at path, replacing the file only once it is complete.
func Write(dt moxela.IDataTable, path string) error

// Inspect reports the file's footer: rows, row groups, format version, writer, metadata, columns.
func Inspect(path string) (FileInfo, error) {
	head, meta, cols, nums, err := inspect(path)
	if err != nil {
		return FileInfo{}, err
	}
	info := FileInfo{NumRows: nums[0], NumRowGroups: int(nums[1]), Version: head[0], CreatedBy: head[1],
		Metadata: map[string]string{}, Columns: []ColumnInfo{}, RowGroups: []RowGroupInfo{}}
	for i := 0; i+1 < len(meta); i += 2 {
		info.Metadata[meta[i]] = meta[i+1]
	}
	for i := 0; i+3 < len(cols); i += 4 {
		info.Columns = append(info.Columns, ColumnInfo{cols[i], cols[i+1], cols[i+2], cols[i+3]})
	}
	for i := 2; i+2 < len(nums); i += 3 {
		info.RowGroups = append(info.RowGroups, RowGroupInfo{nums[i], nums[i+1], nums[i+2]})
	}
	return info, nil
}

func int64s(v []int) []int64 {
	out := make([]int64, len(v))
	for i, x := range v {
		out[i] = int64(x)
	}
	return out
}

func stopCheck(ctx context.Context) func() bool {
	return func() bool { return ctx != nil && ctx.Err() != nil }
}

func contextErr(ctx context.Context, err error) error {
	if ctx != nil && ctx.Err() != nil {
		return ctx.Err()
	}
	return err
}

// Read loads the chosen columns of the chosen row groups into a new table.
func Read(ctx context.Context, path string, opts ReadOptions) (*moxela.DataTable, error) {
	if ctx != nil && ctx.Err() != nil {
		return nil, ctx.Err()
	}
	t, err := read(path, opts.Columns, int64s(opts.RowGroups), stopCheck(ctx))
	if err != nil {
		return nil, contextErr(ctx, err)
	}
	return t, nil
}

// ReadColumn loads one column of the chosen row groups into a new list.
func ReadColumn(ctx context.Context, path string, column string, opts ReadColumnOptions) (*moxela.DataList, error) {
	t, err := Read(ctx, path, ReadOptions{Columns: []string{column}, RowGroups: opts.RowGroups})
	if err != nil {
		return nil, err
	}
	return t.GetCol("A"), nil
}

// FilterWithCCL returns the rows for which the expression holds, evaluated batch by batch.
func FilterWithCCL(ctx context.Context, path string, expr string) (*moxela.DataTable, error) {
	if ctx != nil && ctx.Err() != nil {
		return nil, ctx.Err()
	}
	t, err := filterWithCCL(path, expr, stopCheck(ctx))
	if err != nil {
		return nil, contextErr(ctx, err)
	}
	return t, nil
}

// ApplyCCL runs the statements over every batch and replaces the file with the result.
func ApplyCCL(ctx context.Context, path string, script string) error {
	if ctx != nil && ctx.Err() != nil {
		return ctx.Err()
	}
	if err := applyCCL(path, script, stopCheck(ctx)); err != nil {
		return contextErr(ctx, err)
	}
	return nil
}

func doneOf(ctx context.Context) <-chan struct{} {
	if ctx == nil {
		return nil
	}
	return ctx.Done()
}

// streamAsArrowRecord is the producer: record batches handed over one at a time.
func streamAsArrowRecord(ctx context.Context, path string, batchSize int, opts ReadOptions) (<-chan *recordBatch, <-chan error) {
	records := make(chan *recordBatch)
	errs := make(chan error, 1)
	go func() {
		defer close(records)
		defer close(errs)
		r, err := openBatches(path, opts.Columns, int64s(opts.RowGroups), batchSize)
		if err != nil {
			errs <- err
			return
		}
		defer closeBatches(r)
		for {
			b, err := nextBatch(r)
			if err != nil {
				errs <- err
				return
			}
			if b == nil {
				return
			}
			select {
			case records <- b:
			case <-doneOf(ctx):
				releaseBatch(b)
				errs <- ctx.Err()
				return
			}
		}
	}()
	return records, errs
}

// Stream hands over one table per record batch of batchSize rows. Receive tables until the
// table channel closes, then once from the error channel.
func Stream(ctx context.Context, path string, opts ReadOptions, batchSize int) (<-chan *moxela.DataTable, <-chan error) {
	tables := make(chan *moxela.DataTable)
	errs := make(chan error, 1)
	go func() {
		defer close(tables)
		defer close(errs)
		records, producerErrs := streamAsArrowRecord(ctx, path, batchSize, opts)
		// offer converts one batch and hands the table over; false when the context ended first.
		offer := func(b *recordBatch) bool {
			t := recordToDataTable(b)
			releaseBatch(b)
			select {
			case tables <- t:
				return true
			case <-doneOf(ctx):
				errs <- ctx.Err()
				return false
			}
		}
		for {
			select {
			case b, ok := <-records:
				if !ok {
					if err, has := <-producerErrs; has && err != nil {
						errs <- err
					}
					return
				}
				if !offer(b) {
					return
				}
			case err, ok := <-producerErrs:
				if ok && err != nil {
					errs <- err
					return
				}
				// The producer closes its error channel before its record channel: take what
				// is left so no batch is lost.
				for b := range records {
					if !offer(b) {
						return
					}
				}
				return
			case <-doneOf(ctx):
				errs <- ctx.Err()
				return
			}
		}
	}()
	return tables, errs
}
