package main

func main() {
	m := map[string]int{"a": 1, "b": 2}
	m["c"] = 3
	v, ok := m["b"]
	println(len(m), v, ok)
	_, ok = m["z"]
	println(ok, m["z"])
	delete(m, "a")
	println(len(m))
	sum := 0
	for k, v := range m {
		sum += v + len(k)
	}
	println(sum)
	counts := map[rune]int{}
	for _, r := range "banana" {
		counts[r]++
	}
	println(counts['a'], counts['n'], counts['b'])
	type key struct{ x, y int }
	grid := map[key]string{{1, 2}: "p"}
	println(grid[key{1, 2}], grid[key{2, 1}] == "")
}
