package main

import (
	"context"
	"database/sql"
	"database/sql/driver"
	"errors"
	"fmt"
	"io"
	"sync"
)

// countDriver answers every query with one row holding the connection's number, and
// keeps count of the connections open and of the most in use at once.
type countDriver struct {
	mu      sync.Mutex
	opened  int
	open    int
	busy    int
	maxBusy int
}

func (d *countDriver) Open(string) (driver.Conn, error) {
	d.mu.Lock()
	defer d.mu.Unlock()
	d.opened++
	d.open++
	return &countConn{d: d, id: d.opened}, nil
}

type countConn struct {
	d  *countDriver
	id int
}

func (c *countConn) Prepare(string) (driver.Stmt, error) { return nil, errors.New("no statements") }
func (c *countConn) Begin() (driver.Tx, error)          { return nil, errors.New("no transactions") }

func (c *countConn) Close() error {
	c.d.mu.Lock()
	c.d.open--
	c.d.mu.Unlock()
	return nil
}

func (c *countConn) QueryContext(ctx context.Context, query string, args []driver.NamedValue) (driver.Rows, error) {
	c.d.mu.Lock()
	c.d.busy++
	if c.d.busy > c.d.maxBusy {
		c.d.maxBusy = c.d.busy
	}
	c.d.mu.Unlock()
	return &countRows{c: c}, nil
}

type countRows struct {
	c    *countConn
	done bool
}

func (r *countRows) Columns() []string { return []string{"conn"} }

func (r *countRows) Close() error {
	r.c.d.mu.Lock()
	r.c.d.busy--
	r.c.d.mu.Unlock()
	return nil
}

func (r *countRows) Next(dest []driver.Value) error {
	if r.done {
		return io.EOF
	}
	r.done = true
	dest[0] = int64(r.c.id)
	return nil
}

// Goroutines share a pool of two connections.
func main() {
	d := &countDriver{}
	sql.Register("count", d)
	db, _ := sql.Open("count", "")
	db.SetMaxOpenConns(2)
	db.SetMaxIdleConns(2)

	var wg sync.WaitGroup
	var mu sync.Mutex
	seen := map[int64]bool{}
	failures := 0
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for i := 0; i < 25; i++ {
				var id int64
				if err := db.QueryRow("which").Scan(&id); err != nil {
					mu.Lock()
					failures++
					mu.Unlock()
					continue
				}
				mu.Lock()
				seen[id] = true
				mu.Unlock()
			}
		}()
	}
	wg.Wait()
	st := db.Stats()
	fmt.Println("failures:", failures, "connections used:", len(seen) <= 2, "most busy at once:", d.maxBusy <= 2)
	fmt.Println("open:", st.OpenConnections <= 2, st.InUse, st.OpenConnections == st.Idle, d.open == st.OpenConnections)

	// Fewer idle connections close the extra ones; closing the DB closes the rest.
	db.SetMaxIdleConns(0)
	fmt.Println(db.Stats().Idle, db.Stats().OpenConnections, d.open)
	var id int64
	fmt.Println(db.QueryRow("which").Scan(&id), d.open, db.Stats().OpenConnections)
	fmt.Println(db.Close(), d.open, db.QueryRow("which").Scan(&id))
}
