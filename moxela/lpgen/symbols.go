// Package lpgen as scripts import it: LP models held as LP-syntax texts, LINGO-style listings and
// LP files. LPModel and its builders are plain Go; the file writer and the readers are natives
// (moxela/lpgen/symbols.cpp).
package lpgen

// LPModel holds a linear or mixed-integer programme. Every part is LP text, written out unchanged.
type LPModel struct {
	Objective     string   // e.g. 3 x + 2 y
	ObjectiveType string   // "Minimize" or "Maximize"
	Constraints   []string // one row each, without a label
	Bounds        []string
	BinaryVars    []string
	IntegerVars   []string
}

// NewLPModel returns a model with empty texts and lists.
func NewLPModel() *LPModel {
	return &LPModel{Constraints: []string{}, Bounds: []string{}, BinaryVars: []string{}, IntegerVars: []string{}}
}

// SetObjective replaces the objective's sense and expression.
func (m *LPModel) SetObjective(objectiveType, objective string) *LPModel {
	m.ObjectiveType = objectiveType
	m.Objective = objective
	return m
}

// AddConstraint appends a constraint row.
func (m *LPModel) AddConstraint(constraint string) *LPModel {
	m.Constraints = append(m.Constraints, constraint)
	return m
}

// AddBound appends a bound.
func (m *LPModel) AddBound(bound string) *LPModel {
	m.Bounds = append(m.Bounds, bound)
	return m
}

// AddBinaryVar takes the first equal name out of IntegerVars and appends the name to BinaryVars.
func (m *LPModel) AddBinaryVar(name string) *LPModel {
	m.IntegerVars = removeFirst(m.IntegerVars, name)
	m.BinaryVars = append(m.BinaryVars, name)
	return m
}

// AddIntegerVar takes the first equal name out of BinaryVars and appends the name to IntegerVars.
func (m *LPModel) AddIntegerVar(name string) *LPModel {
	m.BinaryVars = removeFirst(m.BinaryVars, name)
	m.IntegerVars = append(m.IntegerVars, name)
	return m
}

func removeFirst(names []string, name string) []string {
	for i, n := range names {
		if n == name {
			return append(names[:i], names[i+1:]...)
		}
	}
	return names
}

func generateLPFile(path, objectiveType, objective string, constraints, bounds, integerVars, binaryVars []string)

// GenerateLPFile writes the model as a CPLEX LP file; failures are logged.
func (m *LPModel) GenerateLPFile(path string) {
	generateLPFile(path, m.ObjectiveType, m.Objective, m.Constraints, m.Bounds, m.IntegerVars, m.BinaryVars)
}

// parseLingo reads a listing from a text or, with fromFile, from the file it names.
func parseLingo(source string, fromFile bool) (objectiveType, objective string, constraints, bounds, binaryVars, integerVars []string, ok bool)

func lingoModel(source string, fromFile bool) *LPModel {
	objectiveType, objective, constraints, bounds, binaryVars, integerVars, ok := parseLingo(source, fromFile)
	if !ok {
		return nil
	}
	return &LPModel{Objective: objective, ObjectiveType: objectiveType, Constraints: constraints, Bounds: bounds,
		BinaryVars: binaryVars, IntegerVars: integerVars}
}

// ParseLingoModel_txt reads a LINGO-style listing from a file; nil when it cannot be read.
func ParseLingoModel_txt(path string) *LPModel { return lingoModel(path, true) }

// ParseLingoModel_str reads a LINGO-style listing from a text; nil when it cannot be read.
func ParseLingoModel_str(text string) *LPModel { return lingoModel(text, false) }
