package main

import (
	"context"
	"database/sql"
	"database/sql/driver"
	"errors"
	"fmt"
	"io"
	"reflect"
	"sort"
	"strings"
	"time"
)

// memDriver keeps named lists of rows in memory. Statements are "insert NAME" (the
// arguments make a row) and "select NAME"; "fail" fails, "badconn" reports a bad
// connection on the first try.
type memDriver struct {
	tables map[string][][]driver.Value
	opened int
	log    []string
}

func (d *memDriver) Open(dsn string) (driver.Conn, error) {
	if dsn == "refuse" {
		return nil, errors.New("mem: refused")
	}
	d.opened++
	c := &memConn{d: d, id: d.opened}
	d.log = append(d.log, fmt.Sprintf("open %d", c.id))
	return c, nil
}

type memConn struct {
	d      *memDriver
	id     int
	inTx   bool
	closed bool
}

func (c *memConn) Prepare(query string) (driver.Stmt, error) {
	f := strings.Fields(query)
	if len(f) != 2 {
		return nil, fmt.Errorf("mem: cannot parse %q", query)
	}
	n := -1
	if f[0] == "select" {
		n = 0
	}
	return &memStmt{c: c, verb: f[0], table: f[1], n: n}, nil
}

func (c *memConn) Close() error {
	c.closed = true
	c.d.log = append(c.d.log, fmt.Sprintf("close %d", c.id))
	return nil
}

func (c *memConn) Begin() (driver.Tx, error) {
	c.inTx = true
	return memTx{c}, nil
}

type memTx struct{ c *memConn }

func (t memTx) Commit() error {
	t.c.d.log = append(t.c.d.log, fmt.Sprintf("commit %d", t.c.id))
	return nil
}

func (t memTx) Rollback() error {
	t.c.d.log = append(t.c.d.log, fmt.Sprintf("rollback %d", t.c.id))
	return nil
}

type memStmt struct {
	c     *memConn
	verb  string
	table string
	n     int
}

func (s *memStmt) Close() error  { return nil }
func (s *memStmt) NumInput() int { return s.n }

var badOnce = true

func (s *memStmt) Exec(args []driver.Value) (driver.Result, error) {
	switch s.verb {
	case "insert":
		s.c.d.tables[s.table] = append(s.c.d.tables[s.table], args)
		return driver.RowsAffected(1), nil
	case "badconn":
		if badOnce {
			badOnce = false
			return nil, driver.ErrBadConn
		}
		return driver.ResultNoRows, nil
	}
	return nil, errors.New("mem: cannot " + s.verb)
}

func (s *memStmt) Query(args []driver.Value) (driver.Rows, error) {
	switch s.verb {
	case "select":
		return &memRows{rows: s.c.d.tables[s.table]}, nil
	case "each":
		// One result set per table named, joined by commas.
		var sets [][][]driver.Value
		for _, t := range strings.Split(s.table, ",") {
			sets = append(sets, s.c.d.tables[t])
		}
		return &memRows{rows: sets[0], next: sets[1:]}, nil
	}
	return nil, errors.New("mem: cannot query with " + s.verb)
}

type memRows struct {
	rows [][]driver.Value
	i    int
	next [][][]driver.Value // the further result sets
}

func (r *memRows) HasNextResultSet() bool { return len(r.next) > 0 }

func (r *memRows) NextResultSet() error {
	if len(r.next) == 0 {
		return io.EOF
	}
	r.rows, r.next, r.i = r.next[0], r.next[1:], 0
	return nil
}

func (r *memRows) ColumnTypeDatabaseTypeName(i int) string { return []string{"INT", "TEXT"}[i] }
func (r *memRows) ColumnTypeNullable(i int) (bool, bool)    { return i == 1, true }
func (r *memRows) ColumnTypeScanType(i int) reflect.Type {
	return []reflect.Type{reflect.TypeOf(int64(0)), reflect.TypeOf("")}[i]
}

func (r *memRows) Columns() []string { return []string{"a", "b"} }
func (r *memRows) Close() error      { return nil }

func (r *memRows) Next(dest []driver.Value) error {
	if r.i == len(r.rows) {
		return io.EOF
	}
	row := r.rows[r.i]
	r.i++
	if row[0] == "poison" {
		return errors.New("mem: poisoned row")
	}
	copy(dest, row)
	return nil
}

// counted is a Connector that numbers its connections.
type counted struct {
	d     *memDriver
	calls int
}

func (c *counted) Connect(ctx context.Context) (driver.Conn, error) {
	c.calls++
	return c.d.Open("")
}

func (c *counted) Driver() driver.Driver { return c.d }

type celsius float64

func (c celsius) Value() (driver.Value, error) { return fmt.Sprintf("%.1fC", float64(c)), nil }

func catch(f func()) (msg any) {
	defer func() { msg = recover() }()
	f()
	return nil
}

func main() {
	d := &memDriver{tables: map[string][][]driver.Value{}}
	sql.Register("mem", d)
	fmt.Println(catch(func() { sql.Register("mem", d) }))
	fmt.Println(catch(func() { sql.Register("other", nil) }))
	var registered []string
	for _, name := range sql.Drivers() {
		if name == "mem" || name == "other" {
			registered = append(registered, name)
		}
	}
	sort.Strings(registered)
	fmt.Println(registered)
	_, err := sql.Open("nosuch", "")
	fmt.Println(err)

	db, err := sql.Open("mem", "")
	fmt.Println(err, db.Driver() == driver.Driver(d), len(d.log))
	fmt.Println(db.Ping(), d.log)

	// Arguments arrive converted: ints as int64, Valuers by their value.
	res, err := db.Exec("insert t", 1, "one")
	fmt.Println(err)
	n, err := res.RowsAffected()
	fmt.Println(n, err)
	_, err = res.LastInsertId()
	fmt.Println(err)
	db.Exec("insert t", int8(2), celsius(21.5))
	db.Exec("insert t", uint16(3), []byte("three"))
	_, err = db.Exec("insert t", sql.Named("a", 1))
	fmt.Println(err)
	_, err = db.Exec("insert t", struct{}{})
	fmt.Println(err)
	_, err = db.Exec("select t", 1)
	fmt.Println(err)
	_, err = db.Exec("drop t")
	fmt.Println(err)
	_, err = db.Exec("nonsense")
	fmt.Println(err)
	fmt.Printf("%T %v\n", d.tables["t"][0][0], d.tables["t"][1])

	rows, err := db.Query("select t")
	fmt.Println(err)
	cols, _ := rows.Columns()
	fmt.Println(cols)
	for rows.Next() {
		var a int
		var b string
		fmt.Println(rows.Scan(&a, &b), a, b)
	}
	fmt.Println(rows.Err(), rows.Close())
	var a, b string
	fmt.Println(db.QueryRow("select empty").Scan(&a, &b))
	fmt.Println(db.QueryRow("select t").Scan(&a, &b), a, b)

	rows, _ = db.Query("select t")
	types, _ := rows.ColumnTypes()
	for _, ct := range types {
		nullable, ok := ct.Nullable()
		_, _, decimal := ct.DecimalSize()
		_, hasLength := ct.Length()
		fmt.Println(ct.Name(), ct.DatabaseTypeName(), ct.ScanType(), nullable, ok, decimal, hasLength)
	}
	rows.Close()
	_, err = rows.ColumnTypes()
	fmt.Println(err)

	// Several result sets: rows stay open between them.
	d.tables["v"] = [][]driver.Value{{int64(7), "seven"}}
	rows, _ = db.Query("each t,v,empty")
	for set := 1; ; set++ {
		n := 0
		for rows.Next() {
			n++
		}
		fmt.Println("set", set, "rows", n, rows.Err())
		if !rows.NextResultSet() {
			break
		}
	}
	fmt.Println(rows.Err(), rows.Next(), rows.NextResultSet())

	d.tables["p"] = [][]driver.Value{{"ok", "1"}, {"poison", "2"}}
	rows, _ = db.Query("select p")
	for rows.Next() {
		rows.Scan(&a, &b)
		fmt.Println("row", a, b)
	}
	fmt.Println(rows.Err())

	// A bad connection is dropped and the statement runs again on another.
	d.log = nil
	_, err = db.Exec("badconn x")
	fmt.Println(err, d.log)

	// Transactions.
	d.log = nil
	tx, err := db.Begin()
	fmt.Println(err)
	tx.Exec("insert u", "in tx", 1)
	fmt.Println(tx.Commit(), tx.Commit())
	tx, _ = db.BeginTx(context.Background(), nil)
	fmt.Println(tx.Rollback(), d.log)
	_, err = db.BeginTx(context.Background(), &sql.TxOptions{Isolation: sql.LevelSerializable})
	fmt.Println(err)
	_, err = db.BeginTx(context.Background(), &sql.TxOptions{ReadOnly: true})
	fmt.Println(err)

	// Raw hands over the driver's own connection.
	ctx := context.Background()
	conn, err := db.Conn(ctx)
	fmt.Println(err)
	fmt.Println(conn.Raw(func(dc any) error {
		mc := dc.(*memConn)
		fmt.Printf("%T closed=%v\n", dc, mc.closed)
		return errors.New("raw result")
	}))
	fmt.Println(conn.Close(), conn.Close())
	fmt.Println(conn.Raw(func(any) error { return nil }))

	// The pool: at most one connection, a second caller waits until its context ends.
	db.SetMaxOpenConns(1)
	c1, _ := db.Conn(ctx)
	st := db.Stats()
	fmt.Println(st.MaxOpenConnections, st.OpenConnections, st.InUse, st.Idle)
	short, cancel := context.WithTimeout(ctx, 20*time.Millisecond)
	_, err = db.Conn(short)
	cancel()
	fmt.Println(err, db.Stats().WaitCount)
	c1.Close()
	fmt.Println(db.Stats().InUse, db.Stats().Idle)

	// OpenDB with a Connector of the script's own.
	d.log = nil
	conn2 := &counted{d: d}
	db2 := sql.OpenDB(conn2)
	fmt.Println(db2.Driver() == driver.Driver(d), db2.Ping(), conn2.calls)
	var x, y string
	fmt.Println(db2.QueryRow("select u").Scan(&x, &y), x, y, conn2.calls)
	fmt.Println(db2.Close(), db2.Ping(), d.log)

	bad, err := sql.Open("mem", "refuse")
	fmt.Println(err, bad.Ping())
	fmt.Println(db.Close())
}
