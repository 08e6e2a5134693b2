// Errors that cross the boundary: library records as errors, wrapping, errors.Is and errors.As.
package main

import (
	"errors"
	"fmt"

	"github.com/brimvale-works/moxela"
)

func main() {
	moxela.Config.SetLogLevel(moxela.LogLevelFatal)
	list := moxela.NewDataList(1)
	list.Drop(7)
	info := list.Err()
	var err error = info
	wrapped := fmt.Errorf("while dropping: %w", err)
	var asInfo *moxela.ErrorInfo
	fmt.Println(err)
	fmt.Println(errors.As(wrapped, &asInfo), asInfo == info, asInfo.PackageName, asInfo.FuncName, asInfo.Level)
	fmt.Println(errors.Is(wrapped, err), errors.Is(wrapped, errors.New(err.Error())))
	// The stored records are values of the same type (none is ever stored at level 99).
	records := moxela.GetErrorsByLevel(moxela.LogLevel(99))
	fmt.Printf("%T %d %v\n", records, len(records), records == nil)
	// Library functions with (value, error) results give a nil error interface on success.
	t, readErr := moxela.ReadCSV_String("a,b\n1,2\n", false, true)
	fmt.Println(t.NumRows(), readErr == nil)
	_, readErr = moxela.ReadJSON_File("/nonexistent/file.json")
	fmt.Println(readErr != nil)
	merged, mergeErr := t.Merge(t, moxela.MergeDirectionVertical, moxela.MergeModeInner)
	fmt.Println(merged.NumRows(), mergeErr)
	list.ClearErr()
	fmt.Println(list.Err() == nil)
	moxela.Config.SetLogLevel(moxela.LogLevelInfo)
}
