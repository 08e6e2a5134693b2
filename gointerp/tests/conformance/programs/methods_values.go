package main

type Counter struct{ n int }

func (c *Counter) Inc()     { c.n++ }
func (c Counter) Get() int  { return c.n }
func (c Counter) Add(d int) int { return c.n + d }

type Getter interface{ Get() int }

func main() {
	c := &Counter{}
	inc := c.Inc
	inc()
	inc()
	get := c.Get // the receiver is copied now
	c.Inc()
	println(get(), c.Get())
	add := Counter.Add
	println(add(Counter{5}, 3))
	var g Getter = c
	gv := g.Get
	c.Inc()
	println(gv(), g.Get())
	f := (*Counter).Inc
	f(c)
	println(c.n)
}
