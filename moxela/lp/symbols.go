// Package lp as scripts import it: solving with the GLPK solver program. The solves are natives
// (moxela/lp/symbols.cpp); a model crosses as its texts.
package lp

import (
	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/lpgen"
)

func solveFromFile(path string, timeout []int) (*moxela.DataTable, *moxela.DataTable)
func solveModel(objectiveType, objective string, constraints, bounds, integerVars, binaryVars []string, timeout []int) (*moxela.DataTable, *moxela.DataTable)

// SolveFromFile solves the LP file at path, with at most one time limit in seconds; it returns
// the solver's report and the "Additional Info" table.
func SolveFromFile(path string, timeout ...int) (*moxela.DataTable, *moxela.DataTable) {
	return solveFromFile(path, timeout)
}

// SolveModel solves the model, with an optional time limit in seconds (the first of several).
func SolveModel(m *lpgen.LPModel, timeout ...int) (*moxela.DataTable, *moxela.DataTable) {
	return solveModel(m.ObjectiveType, m.Objective, m.Constraints, m.Bounds, m.IntegerVars, m.BinaryVars, timeout)
}
