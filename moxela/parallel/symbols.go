// Package parallel as scripts import it. Functions declared without a body are natives
// (moxela/parallel/symbols.cpp); ParallelGroup is a library object held through a pointer.
package parallel

// ParallelGroup runs a few functions at once, each on a thread of its own, and waits for them.
type ParallelGroup struct{ handle uintptr }

// GroupUp groups functions without parameters; nothing runs until Run.
func GroupUp(fns ...any) *ParallelGroup

func run(g *ParallelGroup)
func awaitResult(g *ParallelGroup) [][]any
func awaitNoResult(g *ParallelGroup)

// Run starts every function and returns at once.
func (g *ParallelGroup) Run() *ParallelGroup {
	run(g)
	return g
}

// AwaitResult waits for every function and returns what each returned.
func (g *ParallelGroup) AwaitResult() [][]any { return awaitResult(g) }

// AwaitNoResult waits for every function.
func (g *ParallelGroup) AwaitNoResult() { awaitNoResult(g) }
