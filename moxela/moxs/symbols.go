// Package moxs as scripts import it: short constructors of lists and tables, and short
// addressing of a table's cells, rows and columns.
//
// Every named type here is the library's own (moxela/moxs/types.cpp), so that the shorthand
// operations tell the kinds of their arguments apart exactly; functions declared without a
// body are natives (moxela/moxs/symbols.cpp).
package moxs

import "github.com/brimvale-works/moxela"

// dl is the list shorthand: a list under a short name, with every list operation.
type dl struct{ *moxela.DataList }

// dt is the table shorthand: a table under a short name, with every table operation.
type dt struct{ *moxela.DataTable }

// name marks a key or an address as a column or row name.
type name struct{ value string }

// Row describes one table row: keys are all column numbers (int), all column letters, or all names.
type Row map[any]any

// Col describes one table column: keys are all positions (int), all letters, or all row names.
type Col map[any]any

type Rows = []Row
type Cols = []Col
type DLs = []moxela.IDataList

// JSON reads FilePath when it is set, else Bytes.
type JSON struct {
	FilePath string
	Bytes    []byte
}

// CSV reads FilePath when it is set, else String.
type CSV struct {
	FilePath   string
	String     string
	InputOpts  CSV_inOpts
	OutputOpts CSV_outOpts
}

type CSV_inOpts struct {
	FirstCol2RowNames bool
	FirstRow2ColNames bool
	Encoding          string
}

type CSV_outOpts struct {
	RowNames2FirstCol bool
	ColNames2FirstRow bool
}

// Excel reads the sheet SheetName of the workbook FilePath.
type Excel struct {
	FilePath  string
	SheetName string
	InputOpts Excel_inOpts
}

type Excel_inOpts struct {
	FirstCol2RowNames bool
	FirstRow2ColNames bool
}

// DL and DT are the ready shorthands to call From and Of on.
var DL dl
var DT dt

// Name marks its text as a name.
func Name(value string) name { return name{value} }

func listFrom(values []any) *dl
func listAt(d *dl, index int) any
func listPush(d *dl, values []any) *dl
func tableFrom(source any) *dt
func tableCol(t *dt, address any) *dl
func tableRow(t *dt, address any) *dl
func tableAt(t *dt, row any, col any) any
func tablePush(t *dt, value any) *dt
func tableCCL(t *dt, statements string) *dt

// From and Of make a new list of the values, lists among them spread.
func (d dl) From(values ...any) *dl { return listFrom(values) }
func (d dl) Of(values ...any) *dl   { return listFrom(values) }

// At gives the element at index; a negative index counts from the end.
func (d *dl) At(index int) any { return listAt(d, index) }

// Push appends each value as one element.
func (d *dl) Push(values ...any) *dl { return listPush(d, values) }

// From and Of make a new table from a table-shaped value.
func (t dt) From(source any) *dt { return tableFrom(source) }
func (t dt) Of(source any) *dt   { return tableFrom(source) }

// Col and Row give a copy of one column or one row; At gives one cell.
func (t *dt) Col(address any) *dl     { return tableCol(t, address) }
func (t *dt) Row(address any) *dl     { return tableRow(t, address) }
func (t *dt) At(row any, col any) any { return tableAt(t, row, col) }

// Push appends columns or rows by the kind of the value.
func (t *dt) Push(value any) *dt { return tablePush(t, value) }

// CCL runs column-calculation statements on the table.
func (t *dt) CCL(statements string) *dt { return tableCCL(t, statements) }
