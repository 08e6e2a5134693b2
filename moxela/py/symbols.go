// Package py as scripts import it: Python code run in the managed environment, its one result
// bound to the caller's target, and the environment's packages. Functions declared without a
// body are natives (moxela/py/symbols.cpp).
package py

import (
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"time"

	"github.com/brimvale-works/moxela"
)

func runCode(code string, stopped func() bool) (any, error)
func formatCode(template string, args []any) (string, error)
func readPythonFile(path string) (string, error)
func decodeDataList(result any) (*moxela.DataList, error)
func decodeDataTable(result any) (*moxela.DataTable, error)
func pipList() ([]string, error)

// PipInstall installs one package into the managed environment.
func PipInstall(name string) error

// PipUninstall removes one package from the managed environment.
func PipUninstall(name string) error

// PipFreeze lists the installed packages in requirements form.
func PipFreeze() ([]string, error)

// ReinstallPyEnv deletes and rebuilds the managed environment.
func ReinstallPyEnv() error

// PipList maps each installed package's name to its version.
func PipList() (map[string]string, error) {
	pairs, err := pipList()
	if err != nil {
		return nil, err
	}
	packages := make(map[string]string, len(pairs)/2)
	for i := 0; i+1 < len(pairs); i += 2 {
		packages[pairs[i]] = pairs[i+1]
	}
	return packages, nil
}

// RunCode runs the Python code and binds its result to out (nil drops it).
func RunCode(out any, code string) error { return run(nil, out, code) }

// RunCodef is RunCode after $v1..$vN in the template are replaced by the arguments as Python literals.
func RunCodef(out any, template string, args ...any) error {
	return RunCodefContext(nil, out, template, args...)
}

// RunCodeContext is RunCode that kills the child when ctx ends.
func RunCodeContext(ctx context.Context, out any, code string) error { return run(ctx, out, code) }

// RunCodefContext is RunCodef under ctx.
func RunCodefContext(ctx context.Context, out any, template string, args ...any) error {
	code, err := formatCode(template, args)
	if err != nil {
		return err
	}
	return run(ctx, out, code)
}

// RunCodeWithTimeout is RunCodeContext with a context that ends after timeout.
func RunCodeWithTimeout(timeout time.Duration, out any, code string) error {
	ctx, cancel := context.WithTimeout(context.Background(), timeout)
	defer cancel()
	return run(ctx, out, code)
}

// RunFile runs the Python file at path.
func RunFile(out any, path string) error { return RunFileContext(nil, out, path) }

// RunFilef runs the Python file at path with its placeholders replaced.
func RunFilef(out any, path string, args ...any) error {
	return RunFilefContext(nil, out, path, args...)
}

// RunFileContext runs the Python file at path under ctx.
func RunFileContext(ctx context.Context, out any, path string) error {
	code, err := readPythonFile(path)
	if err != nil {
		return err
	}
	return run(ctx, out, code)
}

// RunFilefContext runs the Python file at path with its placeholders replaced, under ctx.
func RunFilefContext(ctx context.Context, out any, path string, args ...any) error {
	code, err := readPythonFile(path)
	if err != nil {
		return err
	}
	code, err = formatCode(code, args)
	if err != nil {
		return err
	}
	return run(ctx, out, code)
}

func run(ctx context.Context, out any, code string) error {
	result, err := runCode(code, func() bool { return ctx != nil && ctx.Err() != nil })
	if err != nil {
		if ctx != nil && ctx.Err() != nil {
			return ctx.Err()
		}
		return err
	}
	return bindPyResult(out, result)
}

func bindPyResult(out any, result any) error {
	switch target := out.(type) {
	case nil:
		return nil
	case *moxela.IDataList:
		l, err := decodeDataList(result)
		if err != nil {
			return err
		}
		if l == nil {
			*target = nil
		} else {
			*target = l
		}
		return nil
	case **moxela.DataList:
		l, err := decodeDataList(result)
		if err != nil {
			return err
		}
		*target = l
		return nil
	case **moxela.DataTable:
		t, err := decodeDataTable(result)
		if err != nil {
			return err
		}
		*target = t
		return nil
	case *moxela.IDataTable:
		t, err := decodeDataTable(result)
		if err != nil {
			return err
		}
		if t == nil {
			*target = nil
		} else {
			*target = t
		}
		return nil
	case *moxela.DataList:
		return errors.New("binding to *moxela.DataList (value target) is not supported; pass a **moxela.DataList or *moxela.IDataList instead")
	case *moxela.DataTable:
		return errors.New("binding to *moxela.DataTable (value target) is not supported; pass a **moxela.DataTable or *moxela.IDataTable instead")
	}
	data, err := json.Marshal(result)
	if err != nil {
		return fmt.Errorf("failed to marshal result: %w", err)
	}
	if err := json.Unmarshal(data, out); err != nil {
		return fmt.Errorf("failed to unmarshal result to struct: %w", err)
	}
	return nil
}
