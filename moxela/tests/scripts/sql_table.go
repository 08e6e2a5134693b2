// ToSQL and ReadSQL on SQLite: create, fail, replace and append, row names, column types,
// names that need quoting, a failed insert that leaves nothing behind, and reading back.
package main

import (
	"database/sql"
	"database/sql/driver"
	"errors"
	"fmt"

	"github.com/brimvale-works/moxela"
)

func tableSQL(db *sql.DB, name string) string {
	var text string
	if err := db.QueryRow("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", name).Scan(&text); err != nil {
		return err.Error()
	}
	return text
}

func main() {
	db, err := sql.Open("sqlite3", ":memory:")
	if err != nil {
		panic(err)
	}
	defer db.Close()
	db.SetMaxOpenConns(1)

	x := moxela.NewDataList(1.5, 2.5, 3.5).SetName("x")
	y := moxela.NewDataList("a", "b", nil).SetName("y")
	n := moxela.NewDataList(int64(1), int64(2)).SetName("select")
	dt := moxela.NewDataTable(x, y, n)
	dt.SetRowNames([]string{"r1", "", "r3"})

	fmt.Println(dt.ToSQL(db, `my "table"`, moxela.ToSQLOptions{RowNames: true}))
	fmt.Println(tableSQL(db, `my "table"`))
	fmt.Println(dt.ToSQL(db, `my "table"`))
	fmt.Println(dt.ToSQL(db, `my "table"`, moxela.ToSQLOptions{IfExists: moxela.SQLActionIfTableExistsReplace}))
	fmt.Println(tableSQL(db, `my "table"`))
	fmt.Println(dt.ToSQL(db, `my "table"`, moxela.ToSQLOptions{IfExists: moxela.SQLActionIfTableExistsAppend, RowNames: true}))
	fmt.Println(tableSQL(db, `my "table"`))

	back, err := moxela.ReadSQL(db, `my "table"`, moxela.ReadSQLOptions{RowNameColumn: "row_name", OrderBy: `"select", x, row_name`})
	fmt.Println(err, back.ColNames(), back.RowNames())
	fmt.Println(back.To2DSlice())
	page, err := moxela.ReadSQL(db, `my "table"`, moxela.ReadSQLOptions{RowNameColumn: "ROW_NAME", WhereClause: "x > 2", OrderBy: "x, row_name", Offset: 1})
	fmt.Println(err, page.To2DSlice(), page.RowNames())
	plain, err := moxela.ReadSQL(db, "", moxela.ReadSQLOptions{Query: `SELECT x AS v, y AS v FROM "my ""table""" WHERE x < 2`})
	fmt.Println(err, plain.ColNames(), plain.To2DSlice())

	// Only the given column: y cannot be inserted, and the new table goes with the transaction.
	typed := moxela.ToSQLOptions{ColumnTypes: map[string]string{"x": "NUMERIC"}}
	fmt.Println(dt.ToSQL(db, "typed", typed))
	fmt.Println(tableSQL(db, "typed"))
	typed.IfExists = moxela.SQLActionIfTableExistsAppend
	fmt.Println(dt.ToSQL(db, "typed", typed))
	fmt.Println(tableSQL(db, "typed"))

	db.Exec(`CREATE TABLE strict (x REAL NOT NULL)`)
	fmt.Println(moxela.NewDataTable(moxela.NewDataList(1.0, nil, 3.0).SetName("x")).ToSQL(db, "strict", moxela.ToSQLOptions{IfExists: 3}))
	var count int
	db.QueryRow("SELECT COUNT(*) FROM strict").Scan(&count)
	fmt.Println("rows in strict:", count)

	var none *moxela.DataTable
	fmt.Println(none.ToSQL(db, "t"))
	fmt.Println(moxela.NewDataTable().ToSQL(db, "t"))
	_, err = moxela.ReadSQL(db, "missing")
	fmt.Println(err)
	_, err = moxela.ReadSQL(nil, "missing")
	fmt.Println(err)
	_, err = moxela.ReadSQL(db, "typed", moxela.ReadSQLOptions{WhereClause: "nope = 1"})
	fmt.Println(err)

	// A database of a driver the script wrote has no database of the library behind it.
	sql.Register("nothing", nothingDriver{})
	other, _ := sql.Open("nothing", "")
	fmt.Println(dt.ToSQL(other, "t"))
	_, err = moxela.ReadSQL(other, "t")
	fmt.Println(err)
}

type nothingDriver struct{}

func (nothingDriver) Open(string) (driver.Conn, error) { return nil, errors.New("no connections") }
