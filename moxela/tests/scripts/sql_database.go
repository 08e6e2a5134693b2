// database/sql on SQLite: statements, parameters, scanning with conversions, transactions,
// prepared statements and the errors scripts meet.
package main

import (
	"context"
	"database/sql"
	"database/sql/driver"
	"errors"
	"fmt"
	"io"
	"time"
)

func main() {
	fmt.Println(sql.Drivers())
	_, err := sql.Open("nosuch", "")
	fmt.Println(err)

	db, err := sql.Open("sqlite3", ":memory:")
	if err != nil {
		panic(err)
	}
	defer db.Close()
	db.SetMaxOpenConns(1) // every connection to ":memory:" is a database of its own
	fmt.Println(db.Ping())

	_, err = db.Exec(`CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, age INTEGER, score REAL, born TIMESTAMP, ok BOOLEAN, pic BLOB)`)
	fmt.Println(err)
	res, err := db.Exec("INSERT INTO people (name, age, score, born, ok, pic) VALUES (?, ?, ?, ?, ?, ?)",
		"Ann", 31, 1.5, time.Date(2020, 1, 2, 3, 4, 5, 600, time.UTC), true, []byte{1, 2})
	fmt.Println(err)
	id, _ := res.LastInsertId()
	n, _ := res.RowsAffected()
	fmt.Println(id, n)
	_, err = db.Exec("INSERT INTO people (name, age) VALUES (?, ?)", sql.NullString{}, sql.NullInt64{Int64: 4, Valid: true})
	fmt.Println(err)

	rows, err := db.Query("SELECT id, name, age, score, born, ok, pic FROM people ORDER BY id")
	if err != nil {
		panic(err)
	}
	cols, _ := rows.Columns()
	fmt.Println(cols)
	types, _ := rows.ColumnTypes()
	for _, ct := range types {
		fmt.Print(ct.Name(), ":", ct.DatabaseTypeName(), ":", ct.ScanType(), " ")
	}
	fmt.Println()
	for rows.Next() {
		var (
			id    int
			name  sql.NullString
			age   string
			score sql.NullFloat64
			born  sql.NullTime
			ok    sql.NullBool
			pic   []byte
		)
		if err := rows.Scan(&id, &name, &age, &score, &born, &ok, &pic); err != nil {
			fmt.Println("scan:", err)
			continue
		}
		fmt.Println(id, name, age, score, born.Valid, born.Time, ok, pic)
	}
	fmt.Println(rows.Err(), rows.Scan())

	var name string
	err = db.QueryRow("SELECT name FROM people WHERE id = ?", 99).Scan(&name)
	fmt.Println(errors.Is(err, sql.ErrNoRows), err)
	err = db.QueryRow("SELECT name FROM people WHERE id = ?", 2).Scan(&name)
	fmt.Println(err)
	var small int8
	fmt.Println(db.QueryRow("SELECT 'abc'").Scan(&small))
	fmt.Println(db.QueryRow("SELECT 300").Scan(&small))
	var anything any
	db.QueryRow("SELECT 2.5").Scan(&anything)
	fmt.Printf("%T %v\n", anything, anything)

	tx, err := db.Begin()
	fmt.Println(err)
	tx.Exec("INSERT INTO people (name) VALUES ('in a transaction')")
	var count int
	tx.QueryRow("SELECT COUNT(*) FROM people").Scan(&count)
	fmt.Println("inside:", count)
	fmt.Println(tx.Rollback(), tx.Rollback())
	_, err = tx.Exec("SELECT 1")
	fmt.Println(err)
	db.QueryRow("SELECT COUNT(*) FROM people").Scan(&count)
	fmt.Println("after rollback:", count)

	st, err := db.Prepare("SELECT ? + ?")
	fmt.Println(err)
	var sum int
	fmt.Println(st.QueryRow(2, 3).Scan(&sum), sum)
	st.Close()
	_, err = st.Exec(1, 2)
	fmt.Println(err)
	_, err = db.Prepare("SELEC x")
	fmt.Println(err)
	_, err = db.Exec("INSERT INTO people (name) VALUES (?)", map[string]int{})
	fmt.Println(err)
	_, err = db.Exec("INSERT INTO people (name) VALUES (?)")
	fmt.Println(err)
	fmt.Println(sql.LevelSerializable, sql.IsolationLevel(42))

	// A query whose context is cancelled while its rows are read stops with the context's error.
	ctx, cancel := context.WithCancel(context.Background())
	live, err := db.QueryContext(ctx, "SELECT name FROM people ORDER BY name")
	fmt.Println(err)
	read := 0
	for live.Next() {
		read++
		cancel()
	}
	fmt.Println("read before the cancel:", read, live.Err(), errors.Is(live.Err(), context.Canceled))
	fmt.Println(live.Next(), live.Close())
	_, err = db.QueryContext(ctx, "SELECT 1")
	fmt.Println(err)

	// The built-in driver seen through the driver interfaces.
	fmt.Printf("%T\n", db.Driver())
	raw, _ := db.Conn(context.Background())
	fmt.Println(raw.Raw(func(dc any) error {
		q, ok := dc.(driver.QueryerContext)
		if !ok {
			return errors.New("no QueryerContext")
		}
		rows, err := q.QueryContext(context.Background(), "SELECT count(*) FROM people", nil)
		if err != nil {
			return err
		}
		defer rows.Close()
		dest := make([]driver.Value, 1)
		fmt.Println(rows.Columns(), rows.Next(dest), dest, rows.Next(dest) == io.EOF)
		return dc.(driver.Pinger).Ping(context.Background())
	}))
	raw.Close()
	own, err := db.Driver().Open(":memory:")
	fmt.Println(err)
	ownTx, _ := own.Begin()
	fmt.Println(ownTx.Rollback(), own.Close())

	db.Close()
	fmt.Println(db.Ping())
}
