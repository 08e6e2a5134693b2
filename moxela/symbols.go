// Package moxela, the library's root package, as scripts import it.
//
// Functions declared without a body are natives of the library (moxela/symbols_*.cpp);
// DataList and DataTable are library objects that scripts hold through pointers.
package moxela

import (
	"database/sql"
	"math/big"
	"time"
)

const (
	Version     = "0.2.13"
	VersionName = "Flax-2"
)

// LogLevel is the level of a log line and of a stored error record.
type LogLevel int

const (
	LogLevelDebug   LogLevel = 0
	LogLevelInfo    LogLevel = 1
	LogLevelWarning LogLevel = 2
	LogLevelFatal   LogLevel = 3
)

// ErrPoppingMode chooses the oldest (FIFO) or the newest (LIFO) error record.
type ErrPoppingMode int

const (
	ErrPoppingModeFIFO ErrPoppingMode = 0
	ErrPoppingModeLIFO ErrPoppingMode = 1
)

type MergeDirection int

const (
	MergeDirectionHorizontal MergeDirection = 0
	MergeDirectionVertical   MergeDirection = 1
)

type MergeMode int

const (
	MergeModeInner MergeMode = 0
	MergeModeOuter MergeMode = 1
	MergeModeLeft  MergeMode = 2
	MergeModeRight MergeMode = 3
)

// ErrorInfo is one stored warning or fatal message, and the last error of a list or table.
type ErrorInfo struct {
	Level       LogLevel
	PackageName string
	FuncName    string
	Message     string
	Timestamp   time.Time
}

func errorInfoText(level LogLevel, packageName, funcName, message string) string

func (e ErrorInfo) Error() string { return errorInfoText(e.Level, e.PackageName, e.FuncName, e.Message) }

// DataTableSortConfig is one sort key of SortBy.
type DataTableSortConfig struct {
	ColumnIndex  string
	ColumnNumber int
	ColumnName   string
	Descending   bool
}

// SQLActionIfTableExists chooses what ToSQL does when the target table exists.
type SQLActionIfTableExists int

const (
	SQLActionIfTableExistsFail    SQLActionIfTableExists = 0
	SQLActionIfTableExistsReplace SQLActionIfTableExists = 1
	SQLActionIfTableExistsAppend  SQLActionIfTableExists = 2
)

// ToSQLOptions are the options of ToSQL.
type ToSQLOptions struct {
	IfExists    SQLActionIfTableExists
	RowNames    bool
	ColumnTypes map[string]string
}

// ReadSQLOptions are the options of ReadSQL; without options RowNameColumn is "row_name".
type ReadSQLOptions struct {
	RowNameColumn string
	Query         string
	Limit         int
	Offset        int
	WhereClause   string
	OrderBy       string
}

// DataList is the library's list of values of any kind (a native object).
type DataList struct{ handle uintptr }

// DataTable is the library's table of list columns (a native object).
type DataTable struct{ handle uintptr }

// IDataList is how the library takes lists: *DataList and the moxs list shorthand.
type IDataList interface {
	Append(values ...any) *DataList
	AppendDataList(other IDataList) *DataList
	AtomicDo(f func(l *DataList))
	Capitalize() *DataList
	Clear() *DataList
	ClearErr() *DataList
	ClearNaNs() *DataList
	ClearNils() *DataList
	ClearNilsAndNaNs() *DataList
	ClearNumbers() *DataList
	ClearOutliers(stdDev float64) *DataList
	ClearStrings() *DataList
	Clone() *DataList
	Concat(other IDataList) *DataList
	Count(value any) int
	Counter() map[any]int
	Data() []any
	Difference() *DataList
	DoubleExponentialSmoothing(alpha float64, beta float64) *DataList
	Drop(index int) *DataList
	DropAll(toDrop ...any) *DataList
	DropIfContains(value string) *DataList
	Err() *ErrorInfo
	ExponentialSmoothing(alpha float64) *DataList
	FillNaNWithMean() *DataList
	Filter(filterFunc func(any) bool) *DataList
	FindAll(value any) []int
	FindFirst(value any) any
	FindLast(value any) any
	GMean() float64
	Get(index int) any
	GetCreationTimestamp() int64
	GetLastModifiedTimestamp() int64
	GetName() string
	HermiteInterpolation(index float64, derivatives []float64) float64
	IQR() float64
	InsertAt(index int, value any) *DataList
	IsEqualTo(anotherList *DataList) bool
	IsTheSameAs(anotherList *DataList) bool
	LagrangeInterpolation(index float64) float64
	Len() int
	LinearInterpolation(index float64) float64
	Lower() *DataList
	MAD() float64
	Map(mapFunc func(int, any) any) *DataList
	Max() float64
	Mean() float64
	Median() float64
	Min() float64
	Mode() []float64
	MovingAverage(windowSize int) *DataList
	MovingStdev(windowSize int) *DataList
	NearestNeighborInterpolation(index float64) float64
	NewtonInterpolation(index float64) float64
	Normalize() *DataList
	ParseNumbers() *DataList
	ParseStrings() *DataList
	Percentile(p float64) float64
	Pop() any
	QuadraticInterpolation(index float64) float64
	Quartile(q int) float64
	Range() float64
	Rank() *DataList
	ReplaceAll(oldValue any, newValue any) *DataList
	ReplaceFirst(oldValue any, newValue any) *DataList
	ReplaceLast(oldValue any, newValue any) *DataList
	ReplaceNaNsAndNilsWith(newValue any) *DataList
	ReplaceNaNsWith(newValue any) *DataList
	ReplaceNilsWith(newValue any) *DataList
	ReplaceOutliers(stdDev float64, replaceValue float64) *DataList
	Reverse() *DataList
	SetName(name string) *DataList
	Show()
	ShowRange(startEnd ...any)
	ShowTypes()
	ShowTypesRange(startEnd ...any)
	Sort(ascending ...bool) *DataList
	Standardize() *DataList
	Stdev() float64
	StdevP() float64
	Sum() float64
	Summary()
	ToF64Slice() []float64
	ToStringSlice() []string
	Update(index int, newValue any) *DataList
	Upper() *DataList
	Var() float64
	VarP() float64
	WeightedMean(weights any) float64
	WeightedMovingAverage(windowSize int, weights any) *DataList
	updateTimestamp()
}

// IDataTable is how the library takes tables: *DataTable and the moxs table shorthand.
type IDataTable interface {
	AddColUsingCCL(newColName string, ccl string) *DataTable
	AppendCols(columns ...*DataList) *DataTable
	AppendRowsByColIndex(rowsData ...map[string]any) *DataTable
	AppendRowsByColName(rowsData ...map[string]any) *DataTable
	AppendRowsFromDataList(rowsData ...*DataList) *DataTable
	AtomicDo(f func(t *DataTable))
	ChangeColName(oldName string, newName string) *DataTable
	ChangeRowName(oldName string, newName string) *DataTable
	ClearErr() *DataTable
	Clone() *DataTable
	ColNames() []string
	ColNamesToFirstRow() *DataTable
	Count(value any) int
	Data(useNamesAsKeys ...bool) map[string][]any
	DropColNames() *DataTable
	DropColsByIndex(columnIndices ...string) *DataTable
	DropColsByName(columnNames ...string) *DataTable
	DropColsByNumber(columnIndices ...int) *DataTable
	DropColsContain(value ...any) *DataTable
	DropColsContainExcelNA() *DataTable
	DropColsContainNaN() *DataTable
	DropColsContainNil() *DataTable
	DropColsContainNumber() *DataTable
	DropColsContainString() *DataTable
	DropRowNames() *DataTable
	DropRowsByIndex(index ...int) *DataTable
	DropRowsByName(rowNames ...string) *DataTable
	DropRowsContain(value ...any) *DataTable
	DropRowsContainExcelNA() *DataTable
	DropRowsContainNaN() *DataTable
	DropRowsContainNil() *DataTable
	DropRowsContainNumber() *DataTable
	DropRowsContainString() *DataTable
	Err() *ErrorInfo
	Filter(filterFunc func(rowIndex int, columnIndex string, value any) bool) *DataTable
	FilterByCustomElement(f func(value any) bool) *DataTable
	FilterCols(filterFunc func(rowIndex int, rowName string, value any) bool) *DataTable
	FilterColsByColIndexEqualTo(index string) *DataTable
	FilterColsByColIndexGreaterThan(index string) *DataTable
	FilterColsByColIndexGreaterThanOrEqualTo(index string) *DataTable
	FilterColsByColIndexLessThan(index string) *DataTable
	FilterColsByColIndexLessThanOrEqualTo(index string) *DataTable
	FilterColsByColNameContains(substring string) *DataTable
	FilterColsByColNameEqualTo(name string) *DataTable
	FilterRows(filterFunc func(columnIndex string, columnName string, value any) bool) *DataTable
	FilterRowsByRowIndexEqualTo(index int) *DataTable
	FilterRowsByRowIndexGreaterThan(threshold int) *DataTable
	FilterRowsByRowIndexGreaterThanOrEqualTo(threshold int) *DataTable
	FilterRowsByRowIndexLessThan(threshold int) *DataTable
	FilterRowsByRowIndexLessThanOrEqualTo(threshold int) *DataTable
	FilterRowsByRowNameContains(substring string) *DataTable
	FilterRowsByRowNameEqualTo(name string) *DataTable
	FindColsIfAllElementsContainSubstring(substring string) []string
	FindColsIfAnyElementContainsSubstring(substring string) []string
	FindColsIfContains(value any) []string
	FindColsIfContainsAll(values ...any) []string
	FindRowsIfAllElementsContainSubstring(substring string) []int
	FindRowsIfAnyElementContainsSubstring(substring string) []int
	FindRowsIfContains(value any) []int
	FindRowsIfContainsAll(values ...any) []int
	GetCol(index string) *DataList
	GetColByName(name string) *DataList
	GetColByNumber(index int) *DataList
	GetColIndexByName(name string) string
	GetColIndexByNumber(number int) string
	GetColNameByNumber(number int) string
	GetColNumberByName(name string) int
	GetCreationTimestamp() int64
	GetElement(rowIndex int, columnIndex string) any
	GetElementByNumberIndex(rowIndex int, columnIndex int) any
	GetLastModifiedTimestamp() int64
	GetName() string
	GetRow(index int) *DataList
	GetRowByName(name string) *DataList
	GetRowIndexByName(name string) (int, bool)
	GetRowNameByIndex(index int) (string, bool)
	Headers() []string
	Map(mapFunc func(rowIndex int, colIndex string, value any) any) *DataTable
	Mean() any
	Merge(other IDataTable, direction MergeDirection, mode MergeMode, on ...string) (*DataTable, error)
	NumCols() int
	NumRows() int
	Replace(oldValue any, newValue any) *DataTable
	ReplaceInCol(columnIndex string, oldValue any, newValue any, mode ...int) *DataTable
	ReplaceInRow(rowIndex int, oldValue any, newValue any, mode ...int) *DataTable
	ReplaceNaNsAndNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable
	ReplaceNaNsAndNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable
	ReplaceNaNsAndNilsWith(newValue any) *DataTable
	ReplaceNaNsInCol(columnIndex string, newValue any, mode ...int) *DataTable
	ReplaceNaNsInRow(rowIndex int, newValue any, mode ...int) *DataTable
	ReplaceNaNsWith(newValue any) *DataTable
	ReplaceNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable
	ReplaceNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable
	ReplaceNilsWith(newValue any) *DataTable
	RowNames() []string
	RowNamesToFirstCol() *DataTable
	SetColNameByIndex(columnIndex string, newName string) *DataTable
	SetColNameByNumber(columnNumber int, newName string) *DataTable
	SetColNames(colNames []string) *DataTable
	SetColToRowNames(columnIndex string) *DataTable
	SetHeaders(headers []string) *DataTable
	SetName(name string) *DataTable
	SetRowNameByIndex(index int, name string) *DataTable
	SetRowNames(rowNames []string) *DataTable
	SetRowToColNames(rowIndex int) *DataTable
	Show()
	ShowRange(startEnd ...any)
	ShowTypes()
	ShowTypesRange(startEnd ...any)
	SimpleRandomSample(sampleSize int) *DataTable
	Size() (int, int)
	SortBy(configs ...DataTableSortConfig) *DataTable
	Summary()
	SwapColsByIndex(columnIndex1 string, columnIndex2 string) *DataTable
	SwapColsByName(columnName1 string, columnName2 string) *DataTable
	SwapColsByNumber(columnNumber1 int, columnNumber2 int) *DataTable
	SwapRowsByIndex(rowIndex1 int, rowIndex2 int) *DataTable
	SwapRowsByName(rowName1 string, rowName2 string) *DataTable
	To2DSlice() [][]any
	ToCSV(filePath string, setRowNamesToFirstCol bool, setColNamesToFirstRow bool, includeBOM bool) error
	ToJSON(filePath string, useColNames bool) error
	ToJSON_Bytes(useColNames bool) []byte
	ToJSON_String(useColNames bool) string
	ToMap(useNamesAsKeys ...bool) map[string][]any
	ToSQL(db *sql.DB, tableName string, options ...ToSQLOptions) error
	Transpose() *DataTable
	UpdateCol(index string, dl *DataList) *DataTable
	UpdateColByNumber(index int, dl *DataList) *DataTable
	UpdateElement(rowIndex int, columnIndex string, value any) *DataTable
	UpdateRow(index int, dl *DataList) *DataTable
	getMaxColLength() int
	getRowNameByIndex(index int) (string, bool)
	updateTimestamp()
}

// --- Variables: views onto the library's own, shared by every script and the library ---

// configStruct is the library's one configuration record (a native object).
type configStruct struct{ handle uintptr }

// Config is the process's configuration; changes stay in force for later runs.
var Config *configStruct

// ToFloat64 and ToFloat64Safe are the library's number conversions: a function assigned here
// is what the library calls from then on, in every later run too.
var ToFloat64 func(any) float64
var ToFloat64Safe func(any) (float64, bool)

// ReadSlice2D builds a table from a two-dimensional list; at start Slice2DToDataTable.
var ReadSlice2D func(any) (*DataTable, error)

func cfgSetLogLevel(c *configStruct, level LogLevel)
func cfgGetLogLevel(c *configStruct) LogLevel
func cfgSetUseColoredOutput(c *configStruct, on bool)
func cfgGetDoesUseColoredOutput(c *configStruct) bool
func cfgSetDontPanic(c *configStruct, on bool)
func cfgGetDontPanicStatus(c *configStruct) bool
func cfgSetDefaultErrHandlingFunc(c *configStruct, fn func(level LogLevel, packageName string, funcName string, errMsg string))
func cfgGetDefaultErrHandlingFunc(c *configStruct) func(level LogLevel, packageName string, funcName string, errMsg string)
func cfgDangerouslyTurnOffThreadSafety(c *configStruct)

func (c *configStruct) SetLogLevel(level LogLevel)       { cfgSetLogLevel(c, level) }
func (c *configStruct) GetLogLevel() LogLevel            { return cfgGetLogLevel(c) }
func (c *configStruct) SetUseColoredOutput(on bool)      { cfgSetUseColoredOutput(c, on) }
func (c *configStruct) GetDoesUseColoredOutput() bool    { return cfgGetDoesUseColoredOutput(c) }
func (c *configStruct) SetDontPanic(on bool)             { cfgSetDontPanic(c, on) }
func (c *configStruct) GetDontPanicStatus() bool         { return cfgGetDontPanicStatus(c) }
func (c *configStruct) Dangerously_TurnOffThreadSafety() { cfgDangerouslyTurnOffThreadSafety(c) }
func (c *configStruct) SetDefaultErrHandlingFunc(fn func(level LogLevel, packageName string, funcName string, errMsg string)) {
	cfgSetDefaultErrHandlingFunc(c, fn)
}
func (c *configStruct) GetDefaultErrHandlingFunc() func(level LogLevel, packageName string, funcName string, errMsg string) {
	return cfgGetDefaultErrHandlingFunc(c)
}

// --- Package functions ---

func NewDataList(values ...any) *DataList
func NewDataTable(dls ...*DataList) *DataTable

type showable interface {
	ShowRange(startEnd ...any)
}

func show(label string, obj any, startEnd []any)

// Show prints a label and a list or table (or anything with a range display).
func Show(label string, obj showable, startEnd ...any) { show(label, obj, startEnd) }

func ReadCSV_String(csvString string, rowNamesAsFirstCol bool, colNamesAsFirstRow bool) (*DataTable, error)
func ReadCSV_File(filePath string, rowNamesAsFirstCol bool, colNamesAsFirstRow bool, encoding ...string) (*DataTable, error)
func ReadExcelSheet(filePath string, sheet string, firstCol2RowNames bool, firstRow2ColNames bool) (*DataTable, error)
func ReadJSON(data any) (*DataTable, error)
func ReadJSON_File(filePath string) (*DataTable, error)

// ReadSQL reads a database table, or the options' query, into a new table.
func ReadSQL(db *sql.DB, tableName string, options ...ReadSQLOptions) (*DataTable, error) {
	return readSQL(db, tableName, options)
}

func readSQL(db *sql.DB, tableName string, options []ReadSQLOptions) (*DataTable, error)
func Slice2DToDataTable(data any) (*DataTable, error)
func DetectEncoding(filePath string) (string, error)
func ConvertLongDataToWide(data IDataList, factor IDataList, independents []IDataList, aggFunc func([]float64) float64) *DataTable

func LogDebug(packageName string, funcName string, msg string, args ...any)
func LogInfo(packageName string, funcName string, msg string, args ...any)
func LogWarning(packageName string, funcName string, msg string, args ...any)
func LogFatal(packageName string, funcName string, msg string, args ...any)

func PopError(mode ErrPoppingMode) (LogLevel, string)
func PopErrorByPackageName(packageName string, mode ErrPoppingMode) (LogLevel, string)
func PopErrorByFuncName(packageName string, funcName string, mode ErrPoppingMode) (LogLevel, string)
func PopErrorAndCallback(mode ErrPoppingMode, callback func(level LogLevel, packageName string, funcName string, errMsg string))
func PeekError(mode ErrPoppingMode) *ErrorInfo
func PopErrorInfo(mode ErrPoppingMode) *ErrorInfo
func GetAllErrors() []ErrorInfo
func PopAllErrors() []ErrorInfo
func GetErrorsByLevel(level LogLevel) []ErrorInfo
func GetErrorsByPackage(packageName string) []ErrorInfo
func ClearErrors()
func GetErrorCount() int
func HasError() bool
func HasErrorAboveLevel(level LogLevel) bool

func SetDefaultConfig()

func ParseColIndex(colIndex string) (int, bool)
func CalcColIndex(colNumber int) (string, bool)
func SliceToF64(data []any) []float64
func ProcessData(data any) ([]any, int)
func IsNumeric(v any) bool

// SqrtRat returns x's square root as a new exact fraction (see sqrtRat); x is unchanged.
func SqrtRat(x *big.Rat) *big.Rat {
	if x == nil {
		LogWarning("moxela", "SqrtRat", "Cannot take the square root of a nil value, returning 0")
		return new(big.Rat)
	}
	r, _ := new(big.Rat).SetString(sqrtRat(x.RatString()))
	return r
}

// sqrtRat takes and returns a fraction as "num/den" text: the root is rounded in binary
// at the precision of the larger of 64 bits and x's numerator and denominator.
func sqrtRat(x string) string

// PowRat returns x to the power n as a new exact fraction; n of 0 or less gives 1.
func PowRat(x *big.Rat, n int) *big.Rat {
	result := big.NewRat(1, 1)
	if x == nil {
		return result
	}
	// Square-and-multiply: the same exact value as n repeated multiplications.
	base := new(big.Rat).Set(x)
	for n > 0 {
		if n&1 == 1 {
			result.Mul(result, base)
		}
		n >>= 1
		if n > 0 {
			base.Mul(base, base)
		}
	}
	return result
}
func SortTimes(times []time.Time)

// --- DataList operations ---

func (l *DataList) Append(values ...any) *DataList { return dlAppend(l, values...) }
func (l *DataList) AppendDataList(other IDataList) *DataList { return dlAppendDataList(l, other) }
func (l *DataList) AtomicDo(f func(l *DataList)) { dlAtomicDo(l, f) }
func (l *DataList) Capitalize() *DataList { return dlCapitalize(l) }
func (l *DataList) Clear() *DataList { return dlClear(l) }
func (l *DataList) ClearErr() *DataList { return dlClearErr(l) }
func (l *DataList) ClearNaNs() *DataList { return dlClearNaNs(l) }
func (l *DataList) ClearNils() *DataList { return dlClearNils(l) }
func (l *DataList) ClearNilsAndNaNs() *DataList { return dlClearNilsAndNaNs(l) }
func (l *DataList) ClearNumbers() *DataList { return dlClearNumbers(l) }
func (l *DataList) ClearOutliers(stdDev float64) *DataList { return dlClearOutliers(l, stdDev) }
func (l *DataList) ClearStrings() *DataList { return dlClearStrings(l) }
func (l *DataList) Clone() *DataList { return dlClone(l) }
func (l *DataList) Concat(other IDataList) *DataList { return dlConcat(l, other) }
func (l *DataList) Count(value any) int { return dlCount(l, value) }
func (l *DataList) Counter() map[any]int { return dlCounter(l) }
func (l *DataList) Data() []any { return dlData(l) }
func (l *DataList) Difference() *DataList { return dlDifference(l) }
func (l *DataList) DoubleExponentialSmoothing(alpha float64, beta float64) *DataList { return dlDoubleExponentialSmoothing(l, alpha, beta) }
func (l *DataList) Drop(index int) *DataList { return dlDrop(l, index) }
func (l *DataList) DropAll(toDrop ...any) *DataList { return dlDropAll(l, toDrop...) }
func (l *DataList) DropIfContains(value string) *DataList { return dlDropIfContains(l, value) }
func (l *DataList) Err() *ErrorInfo { return dlErr(l) }
func (l *DataList) ExponentialSmoothing(alpha float64) *DataList { return dlExponentialSmoothing(l, alpha) }
func (l *DataList) FillNaNWithMean() *DataList { return dlFillNaNWithMean(l) }
func (l *DataList) Filter(filterFunc func(any) bool) *DataList { return dlFilter(l, filterFunc) }
func (l *DataList) FindAll(value any) []int { return dlFindAll(l, value) }
func (l *DataList) FindFirst(value any) any { return dlFindFirst(l, value) }
func (l *DataList) FindLast(value any) any { return dlFindLast(l, value) }
func (l *DataList) GMean() float64 { return dlGMean(l) }
func (l *DataList) Get(index int) any { return dlGet(l, index) }
func (l *DataList) GetCreationTimestamp() int64 { return dlGetCreationTimestamp(l) }
func (l *DataList) GetLastModifiedTimestamp() int64 { return dlGetLastModifiedTimestamp(l) }
func (l *DataList) GetName() string { return dlGetName(l) }
func (l *DataList) HermiteInterpolation(index float64, derivatives []float64) float64 { return dlHermiteInterpolation(l, index, derivatives) }
func (l *DataList) IQR() float64 { return dlIQR(l) }
func (l *DataList) InsertAt(index int, value any) *DataList { return dlInsertAt(l, index, value) }
func (l *DataList) IsEqualTo(anotherList *DataList) bool { return dlIsEqualTo(l, anotherList) }
func (l *DataList) IsTheSameAs(anotherList *DataList) bool { return dlIsTheSameAs(l, anotherList) }
func (l *DataList) LagrangeInterpolation(index float64) float64 { return dlLagrangeInterpolation(l, index) }
func (l *DataList) Len() int { return dlLen(l) }
func (l *DataList) LinearInterpolation(index float64) float64 { return dlLinearInterpolation(l, index) }
func (l *DataList) Lower() *DataList { return dlLower(l) }
func (l *DataList) MAD() float64 { return dlMAD(l) }
func (l *DataList) Map(mapFunc func(int, any) any) *DataList { return dlMap(l, mapFunc) }
func (l *DataList) Max() float64 { return dlMax(l) }
func (l *DataList) Mean() float64 { return dlMean(l) }
func (l *DataList) Median() float64 { return dlMedian(l) }
func (l *DataList) Min() float64 { return dlMin(l) }
func (l *DataList) Mode() []float64 { return dlMode(l) }
func (l *DataList) MovingAverage(windowSize int) *DataList { return dlMovingAverage(l, windowSize) }
func (l *DataList) MovingStdev(windowSize int) *DataList { return dlMovingStdev(l, windowSize) }
func (l *DataList) NearestNeighborInterpolation(index float64) float64 { return dlNearestNeighborInterpolation(l, index) }
func (l *DataList) NewtonInterpolation(index float64) float64 { return dlNewtonInterpolation(l, index) }
func (l *DataList) Normalize() *DataList { return dlNormalize(l) }
func (l *DataList) ParseNumbers() *DataList { return dlParseNumbers(l) }
func (l *DataList) ParseStrings() *DataList { return dlParseStrings(l) }
func (l *DataList) Percentile(p float64) float64 { return dlPercentile(l, p) }
func (l *DataList) Pop() any { return dlPop(l) }
func (l *DataList) QuadraticInterpolation(index float64) float64 { return dlQuadraticInterpolation(l, index) }
func (l *DataList) Quartile(q int) float64 { return dlQuartile(l, q) }
func (l *DataList) Range() float64 { return dlRange(l) }
func (l *DataList) Rank() *DataList { return dlRank(l) }
func (l *DataList) ReplaceAll(oldValue any, newValue any) *DataList { return dlReplaceAll(l, oldValue, newValue) }
func (l *DataList) ReplaceFirst(oldValue any, newValue any) *DataList { return dlReplaceFirst(l, oldValue, newValue) }
func (l *DataList) ReplaceLast(oldValue any, newValue any) *DataList { return dlReplaceLast(l, oldValue, newValue) }
func (l *DataList) ReplaceNaNsAndNilsWith(newValue any) *DataList { return dlReplaceNaNsAndNilsWith(l, newValue) }
func (l *DataList) ReplaceNaNsWith(newValue any) *DataList { return dlReplaceNaNsWith(l, newValue) }
func (l *DataList) ReplaceNilsWith(newValue any) *DataList { return dlReplaceNilsWith(l, newValue) }
func (l *DataList) ReplaceOutliers(stdDev float64, replaceValue float64) *DataList { return dlReplaceOutliers(l, stdDev, replaceValue) }
func (l *DataList) Reverse() *DataList { return dlReverse(l) }
func (l *DataList) SetName(name string) *DataList { return dlSetName(l, name) }
func (l *DataList) Show() { dlShow(l) }
func (l *DataList) ShowRange(startEnd ...any) { dlShowRange(l, startEnd...) }
func (l *DataList) ShowTypes() { dlShowTypes(l) }
func (l *DataList) ShowTypesRange(startEnd ...any) { dlShowTypesRange(l, startEnd...) }
func (l *DataList) Sort(ascending ...bool) *DataList { return dlSort(l, ascending...) }
func (l *DataList) Standardize() *DataList { return dlStandardize(l) }
func (l *DataList) Stdev() float64 { return dlStdev(l) }
func (l *DataList) StdevP() float64 { return dlStdevP(l) }
func (l *DataList) Sum() float64 { return dlSum(l) }
func (l *DataList) Summary() { dlSummary(l) }
func (l *DataList) ToF64Slice() []float64 { return dlToF64Slice(l) }
func (l *DataList) ToStringSlice() []string { return dlToStringSlice(l) }
func (l *DataList) Update(index int, newValue any) *DataList { return dlUpdate(l, index, newValue) }
func (l *DataList) Upper() *DataList { return dlUpper(l) }
func (l *DataList) Var() float64 { return dlVar(l) }
func (l *DataList) VarP() float64 { return dlVarP(l) }
func (l *DataList) WeightedMean(weights any) float64 { return dlWeightedMean(l, weights) }
func (l *DataList) WeightedMovingAverage(windowSize int, weights any) *DataList { return dlWeightedMovingAverage(l, windowSize, weights) }
func (l *DataList) updateTimestamp() { dl_updateTimestamp(l) }

func dlAppend(l *DataList, values ...any) *DataList
func dlAppendDataList(l *DataList, other IDataList) *DataList
func dlAtomicDo(l *DataList, f func(l *DataList))
func dlCapitalize(l *DataList) *DataList
func dlClear(l *DataList) *DataList
func dlClearErr(l *DataList) *DataList
func dlClearNaNs(l *DataList) *DataList
func dlClearNils(l *DataList) *DataList
func dlClearNilsAndNaNs(l *DataList) *DataList
func dlClearNumbers(l *DataList) *DataList
func dlClearOutliers(l *DataList, stdDev float64) *DataList
func dlClearStrings(l *DataList) *DataList
func dlClone(l *DataList) *DataList
func dlConcat(l *DataList, other IDataList) *DataList
func dlCount(l *DataList, value any) int
func dlCounter(l *DataList) map[any]int
func dlData(l *DataList) []any
func dlDifference(l *DataList) *DataList
func dlDoubleExponentialSmoothing(l *DataList, alpha float64, beta float64) *DataList
func dlDrop(l *DataList, index int) *DataList
func dlDropAll(l *DataList, toDrop ...any) *DataList
func dlDropIfContains(l *DataList, value string) *DataList
func dlErr(l *DataList) *ErrorInfo
func dlExponentialSmoothing(l *DataList, alpha float64) *DataList
func dlFillNaNWithMean(l *DataList) *DataList
func dlFilter(l *DataList, filterFunc func(any) bool) *DataList
func dlFindAll(l *DataList, value any) []int
func dlFindFirst(l *DataList, value any) any
func dlFindLast(l *DataList, value any) any
func dlGMean(l *DataList) float64
func dlGet(l *DataList, index int) any
func dlGetCreationTimestamp(l *DataList) int64
func dlGetLastModifiedTimestamp(l *DataList) int64
func dlGetName(l *DataList) string
func dlHermiteInterpolation(l *DataList, index float64, derivatives []float64) float64
func dlIQR(l *DataList) float64
func dlInsertAt(l *DataList, index int, value any) *DataList
func dlIsEqualTo(l *DataList, anotherList *DataList) bool
func dlIsTheSameAs(l *DataList, anotherList *DataList) bool
func dlLagrangeInterpolation(l *DataList, index float64) float64
func dlLen(l *DataList) int
func dlLinearInterpolation(l *DataList, index float64) float64
func dlLower(l *DataList) *DataList
func dlMAD(l *DataList) float64
func dlMap(l *DataList, mapFunc func(int, any) any) *DataList
func dlMax(l *DataList) float64
func dlMean(l *DataList) float64
func dlMedian(l *DataList) float64
func dlMin(l *DataList) float64
func dlMode(l *DataList) []float64
func dlMovingAverage(l *DataList, windowSize int) *DataList
func dlMovingStdev(l *DataList, windowSize int) *DataList
func dlNearestNeighborInterpolation(l *DataList, index float64) float64
func dlNewtonInterpolation(l *DataList, index float64) float64
func dlNormalize(l *DataList) *DataList
func dlParseNumbers(l *DataList) *DataList
func dlParseStrings(l *DataList) *DataList
func dlPercentile(l *DataList, p float64) float64
func dlPop(l *DataList) any
func dlQuadraticInterpolation(l *DataList, index float64) float64
func dlQuartile(l *DataList, q int) float64
func dlRange(l *DataList) float64
func dlRank(l *DataList) *DataList
func dlReplaceAll(l *DataList, oldValue any, newValue any) *DataList
func dlReplaceFirst(l *DataList, oldValue any, newValue any) *DataList
func dlReplaceLast(l *DataList, oldValue any, newValue any) *DataList
func dlReplaceNaNsAndNilsWith(l *DataList, newValue any) *DataList
func dlReplaceNaNsWith(l *DataList, newValue any) *DataList
func dlReplaceNilsWith(l *DataList, newValue any) *DataList
func dlReplaceOutliers(l *DataList, stdDev float64, replaceValue float64) *DataList
func dlReverse(l *DataList) *DataList
func dlSetName(l *DataList, name string) *DataList
func dlShow(l *DataList)
func dlShowRange(l *DataList, startEnd ...any)
func dlShowTypes(l *DataList)
func dlShowTypesRange(l *DataList, startEnd ...any)
func dlSort(l *DataList, ascending ...bool) *DataList
func dlStandardize(l *DataList) *DataList
func dlStdev(l *DataList) float64
func dlStdevP(l *DataList) float64
func dlSum(l *DataList) float64
func dlSummary(l *DataList)
func dlToF64Slice(l *DataList) []float64
func dlToStringSlice(l *DataList) []string
func dlUpdate(l *DataList, index int, newValue any) *DataList
func dlUpper(l *DataList) *DataList
func dlVar(l *DataList) float64
func dlVarP(l *DataList) float64
func dlWeightedMean(l *DataList, weights any) float64
func dlWeightedMovingAverage(l *DataList, windowSize int, weights any) *DataList
func dl_updateTimestamp(l *DataList)

// --- DataTable operations ---

func (t *DataTable) AddColUsingCCL(newColName string, ccl string) *DataTable { return dtAddColUsingCCL(t, newColName, ccl) }
func (t *DataTable) AppendCols(columns ...*DataList) *DataTable { return dtAppendCols(t, columns...) }
func (t *DataTable) AppendRowsByColIndex(rowsData ...map[string]any) *DataTable { return dtAppendRowsByColIndex(t, rowsData...) }
func (t *DataTable) AppendRowsByColName(rowsData ...map[string]any) *DataTable { return dtAppendRowsByColName(t, rowsData...) }
func (t *DataTable) AppendRowsFromDataList(rowsData ...*DataList) *DataTable { return dtAppendRowsFromDataList(t, rowsData...) }
func (t *DataTable) AtomicDo(f func(t *DataTable)) { dtAtomicDo(t, f) }
func (t *DataTable) ChangeColName(oldName string, newName string) *DataTable { return dtChangeColName(t, oldName, newName) }
func (t *DataTable) ChangeRowName(oldName string, newName string) *DataTable { return dtChangeRowName(t, oldName, newName) }
func (t *DataTable) ClearErr() *DataTable { return dtClearErr(t) }
func (t *DataTable) Clone() *DataTable { return dtClone(t) }
func (t *DataTable) ColNames() []string { return dtColNames(t) }
func (t *DataTable) ColNamesToFirstRow() *DataTable { return dtColNamesToFirstRow(t) }
func (t *DataTable) Count(value any) int { return dtCount(t, value) }
func (t *DataTable) Data(useNamesAsKeys ...bool) map[string][]any { return dtData(t, useNamesAsKeys...) }
func (t *DataTable) DropColNames() *DataTable { return dtDropColNames(t) }
func (t *DataTable) DropColsByIndex(columnIndices ...string) *DataTable { return dtDropColsByIndex(t, columnIndices...) }
func (t *DataTable) DropColsByName(columnNames ...string) *DataTable { return dtDropColsByName(t, columnNames...) }
func (t *DataTable) DropColsByNumber(columnIndices ...int) *DataTable { return dtDropColsByNumber(t, columnIndices...) }
func (t *DataTable) DropColsContain(value ...any) *DataTable { return dtDropColsContain(t, value...) }
func (t *DataTable) DropColsContainExcelNA() *DataTable { return dtDropColsContainExcelNA(t) }
func (t *DataTable) DropColsContainNaN() *DataTable { return dtDropColsContainNaN(t) }
func (t *DataTable) DropColsContainNil() *DataTable { return dtDropColsContainNil(t) }
func (t *DataTable) DropColsContainNumber() *DataTable { return dtDropColsContainNumber(t) }
func (t *DataTable) DropColsContainString() *DataTable { return dtDropColsContainString(t) }
func (t *DataTable) DropRowNames() *DataTable { return dtDropRowNames(t) }
func (t *DataTable) DropRowsByIndex(index ...int) *DataTable { return dtDropRowsByIndex(t, index...) }
func (t *DataTable) DropRowsByName(rowNames ...string) *DataTable { return dtDropRowsByName(t, rowNames...) }
func (t *DataTable) DropRowsContain(value ...any) *DataTable { return dtDropRowsContain(t, value...) }
func (t *DataTable) DropRowsContainExcelNA() *DataTable { return dtDropRowsContainExcelNA(t) }
func (t *DataTable) DropRowsContainNaN() *DataTable { return dtDropRowsContainNaN(t) }
func (t *DataTable) DropRowsContainNil() *DataTable { return dtDropRowsContainNil(t) }
func (t *DataTable) DropRowsContainNumber() *DataTable { return dtDropRowsContainNumber(t) }
func (t *DataTable) DropRowsContainString() *DataTable { return dtDropRowsContainString(t) }
func (t *DataTable) EditColByIndexUsingCCL(colIndex string, ccl string) *DataTable { return dtEditColByIndexUsingCCL(t, colIndex, ccl) }
func (t *DataTable) EditColByNameUsingCCL(colName string, ccl string) *DataTable { return dtEditColByNameUsingCCL(t, colName, ccl) }
func (t *DataTable) Err() *ErrorInfo { return dtErr(t) }
func (t *DataTable) ExecuteCCL(ccl string) *DataTable { return dtExecuteCCL(t, ccl) }
func (t *DataTable) Filter(filterFunc func(rowIndex int, columnIndex string, value any) bool) *DataTable { return dtFilter(t, filterFunc) }
func (t *DataTable) FilterByCustomElement(f func(value any) bool) *DataTable { return dtFilterByCustomElement(t, f) }
func (t *DataTable) FilterCols(filterFunc func(rowIndex int, rowName string, value any) bool) *DataTable { return dtFilterCols(t, filterFunc) }
func (t *DataTable) FilterColsByColIndexEqualTo(index string) *DataTable { return dtFilterColsByColIndexEqualTo(t, index) }
func (t *DataTable) FilterColsByColIndexGreaterThan(index string) *DataTable { return dtFilterColsByColIndexGreaterThan(t, index) }
func (t *DataTable) FilterColsByColIndexGreaterThanOrEqualTo(index string) *DataTable { return dtFilterColsByColIndexGreaterThanOrEqualTo(t, index) }
func (t *DataTable) FilterColsByColIndexLessThan(index string) *DataTable { return dtFilterColsByColIndexLessThan(t, index) }
func (t *DataTable) FilterColsByColIndexLessThanOrEqualTo(index string) *DataTable { return dtFilterColsByColIndexLessThanOrEqualTo(t, index) }
func (t *DataTable) FilterColsByColNameContains(substring string) *DataTable { return dtFilterColsByColNameContains(t, substring) }
func (t *DataTable) FilterColsByColNameEqualTo(name string) *DataTable { return dtFilterColsByColNameEqualTo(t, name) }
func (t *DataTable) FilterRows(filterFunc func(columnIndex string, columnName string, value any) bool) *DataTable { return dtFilterRows(t, filterFunc) }
func (t *DataTable) FilterRowsByRowIndexEqualTo(index int) *DataTable { return dtFilterRowsByRowIndexEqualTo(t, index) }
func (t *DataTable) FilterRowsByRowIndexGreaterThan(threshold int) *DataTable { return dtFilterRowsByRowIndexGreaterThan(t, threshold) }
func (t *DataTable) FilterRowsByRowIndexGreaterThanOrEqualTo(threshold int) *DataTable { return dtFilterRowsByRowIndexGreaterThanOrEqualTo(t, threshold) }
func (t *DataTable) FilterRowsByRowIndexLessThan(threshold int) *DataTable { return dtFilterRowsByRowIndexLessThan(t, threshold) }
func (t *DataTable) FilterRowsByRowIndexLessThanOrEqualTo(threshold int) *DataTable { return dtFilterRowsByRowIndexLessThanOrEqualTo(t, threshold) }
func (t *DataTable) FilterRowsByRowNameContains(substring string) *DataTable { return dtFilterRowsByRowNameContains(t, substring) }
func (t *DataTable) FilterRowsByRowNameEqualTo(name string) *DataTable { return dtFilterRowsByRowNameEqualTo(t, name) }
func (t *DataTable) FindColsIfAllElementsContainSubstring(substring string) []string { return dtFindColsIfAllElementsContainSubstring(t, substring) }
func (t *DataTable) FindColsIfAnyElementContainsSubstring(substring string) []string { return dtFindColsIfAnyElementContainsSubstring(t, substring) }
func (t *DataTable) FindColsIfContains(value any) []string { return dtFindColsIfContains(t, value) }
func (t *DataTable) FindColsIfContainsAll(values ...any) []string { return dtFindColsIfContainsAll(t, values...) }
func (t *DataTable) FindRowsIfAllElementsContainSubstring(substring string) []int { return dtFindRowsIfAllElementsContainSubstring(t, substring) }
func (t *DataTable) FindRowsIfAnyElementContainsSubstring(substring string) []int { return dtFindRowsIfAnyElementContainsSubstring(t, substring) }
func (t *DataTable) FindRowsIfContains(value any) []int { return dtFindRowsIfContains(t, value) }
func (t *DataTable) FindRowsIfContainsAll(values ...any) []int { return dtFindRowsIfContainsAll(t, values...) }
func (t *DataTable) GetCol(index string) *DataList { return dtGetCol(t, index) }
func (t *DataTable) GetColByName(name string) *DataList { return dtGetColByName(t, name) }
func (t *DataTable) GetColByNumber(index int) *DataList { return dtGetColByNumber(t, index) }
func (t *DataTable) GetColIndexByName(name string) string { return dtGetColIndexByName(t, name) }
func (t *DataTable) GetColIndexByNumber(number int) string { return dtGetColIndexByNumber(t, number) }
func (t *DataTable) GetColNameByNumber(number int) string { return dtGetColNameByNumber(t, number) }
func (t *DataTable) GetColNumberByName(name string) int { return dtGetColNumberByName(t, name) }
func (t *DataTable) GetCreationTimestamp() int64 { return dtGetCreationTimestamp(t) }
func (t *DataTable) GetElement(rowIndex int, columnIndex string) any { return dtGetElement(t, rowIndex, columnIndex) }
func (t *DataTable) GetElementByNumberIndex(rowIndex int, columnIndex int) any { return dtGetElementByNumberIndex(t, rowIndex, columnIndex) }
func (t *DataTable) GetLastModifiedTimestamp() int64 { return dtGetLastModifiedTimestamp(t) }
func (t *DataTable) GetName() string { return dtGetName(t) }
func (t *DataTable) GetRow(index int) *DataList { return dtGetRow(t, index) }
func (t *DataTable) GetRowByName(name string) *DataList { return dtGetRowByName(t, name) }
func (t *DataTable) GetRowIndexByName(name string) (int, bool) { return dtGetRowIndexByName(t, name) }
func (t *DataTable) GetRowNameByIndex(index int) (string, bool) { return dtGetRowNameByIndex(t, index) }
func (t *DataTable) Headers() []string { return dtHeaders(t) }
func (t *DataTable) Map(mapFunc func(rowIndex int, colIndex string, value any) any) *DataTable { return dtMap(t, mapFunc) }
func (t *DataTable) Mean() any { return dtMean(t) }
func (t *DataTable) Merge(other IDataTable, direction MergeDirection, mode MergeMode, on ...string) (*DataTable, error) { return dtMerge(t, other, direction, mode, on...) }
func (t *DataTable) NumCols() int { return dtNumCols(t) }
func (t *DataTable) NumRows() int { return dtNumRows(t) }
func (t *DataTable) Replace(oldValue any, newValue any) *DataTable { return dtReplace(t, oldValue, newValue) }
func (t *DataTable) ReplaceInCol(columnIndex string, oldValue any, newValue any, mode ...int) *DataTable { return dtReplaceInCol(t, columnIndex, oldValue, newValue, mode...) }
func (t *DataTable) ReplaceInRow(rowIndex int, oldValue any, newValue any, mode ...int) *DataTable { return dtReplaceInRow(t, rowIndex, oldValue, newValue, mode...) }
func (t *DataTable) ReplaceNaNsAndNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return dtReplaceNaNsAndNilsInCol(t, columnIndex, newValue, mode...) }
func (t *DataTable) ReplaceNaNsAndNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return dtReplaceNaNsAndNilsInRow(t, rowIndex, newValue, mode...) }
func (t *DataTable) ReplaceNaNsAndNilsWith(newValue any) *DataTable { return dtReplaceNaNsAndNilsWith(t, newValue) }
func (t *DataTable) ReplaceNaNsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return dtReplaceNaNsInCol(t, columnIndex, newValue, mode...) }
func (t *DataTable) ReplaceNaNsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return dtReplaceNaNsInRow(t, rowIndex, newValue, mode...) }
func (t *DataTable) ReplaceNaNsWith(newValue any) *DataTable { return dtReplaceNaNsWith(t, newValue) }
func (t *DataTable) ReplaceNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return dtReplaceNilsInCol(t, columnIndex, newValue, mode...) }
func (t *DataTable) ReplaceNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return dtReplaceNilsInRow(t, rowIndex, newValue, mode...) }
func (t *DataTable) ReplaceNilsWith(newValue any) *DataTable { return dtReplaceNilsWith(t, newValue) }
func (t *DataTable) RowNames() []string { return dtRowNames(t) }
func (t *DataTable) RowNamesToFirstCol() *DataTable { return dtRowNamesToFirstCol(t) }
func (t *DataTable) SetColNameByIndex(columnIndex string, newName string) *DataTable { return dtSetColNameByIndex(t, columnIndex, newName) }
func (t *DataTable) SetColNameByNumber(columnNumber int, newName string) *DataTable { return dtSetColNameByNumber(t, columnNumber, newName) }
func (t *DataTable) SetColNames(colNames []string) *DataTable { return dtSetColNames(t, colNames) }
func (t *DataTable) SetColToRowNames(columnIndex string) *DataTable { return dtSetColToRowNames(t, columnIndex) }
func (t *DataTable) SetHeaders(headers []string) *DataTable { return dtSetHeaders(t, headers) }
func (t *DataTable) SetName(name string) *DataTable { return dtSetName(t, name) }
func (t *DataTable) SetRowNameByIndex(index int, name string) *DataTable { return dtSetRowNameByIndex(t, index, name) }
func (t *DataTable) SetRowNames(rowNames []string) *DataTable { return dtSetRowNames(t, rowNames) }
func (t *DataTable) SetRowToColNames(rowIndex int) *DataTable { return dtSetRowToColNames(t, rowIndex) }
func (t *DataTable) Show() { dtShow(t) }
func (t *DataTable) ShowRange(startEnd ...any) { dtShowRange(t, startEnd...) }
func (t *DataTable) ShowTypes() { dtShowTypes(t) }
func (t *DataTable) ShowTypesRange(startEnd ...any) { dtShowTypesRange(t, startEnd...) }
func (t *DataTable) SimpleRandomSample(sampleSize int) *DataTable { return dtSimpleRandomSample(t, sampleSize) }
func (t *DataTable) Size() (int, int) { return dtSize(t) }
func (t *DataTable) SortBy(configs ...DataTableSortConfig) *DataTable { return dtSortBy(t, configs...) }
func (t *DataTable) Summary() { dtSummary(t) }
func (t *DataTable) SwapColsByIndex(columnIndex1 string, columnIndex2 string) *DataTable { return dtSwapColsByIndex(t, columnIndex1, columnIndex2) }
func (t *DataTable) SwapColsByName(columnName1 string, columnName2 string) *DataTable { return dtSwapColsByName(t, columnName1, columnName2) }
func (t *DataTable) SwapColsByNumber(columnNumber1 int, columnNumber2 int) *DataTable { return dtSwapColsByNumber(t, columnNumber1, columnNumber2) }
func (t *DataTable) SwapRowsByIndex(rowIndex1 int, rowIndex2 int) *DataTable { return dtSwapRowsByIndex(t, rowIndex1, rowIndex2) }
func (t *DataTable) SwapRowsByName(rowName1 string, rowName2 string) *DataTable { return dtSwapRowsByName(t, rowName1, rowName2) }
func (t *DataTable) To2DSlice() [][]any { return dtTo2DSlice(t) }
func (t *DataTable) ToCSV(filePath string, setRowNamesToFirstCol bool, setColNamesToFirstRow bool, includeBOM bool) error { return dtToCSV(t, filePath, setRowNamesToFirstCol, setColNamesToFirstRow, includeBOM) }
func (t *DataTable) ToJSON(filePath string, useColNames bool) error { return dtToJSON(t, filePath, useColNames) }
func (t *DataTable) ToJSON_Bytes(useColNames bool) []byte { return dtToJSON_Bytes(t, useColNames) }
func (t *DataTable) ToJSON_String(useColNames bool) string { return dtToJSON_String(t, useColNames) }
func (t *DataTable) ToMap(useNamesAsKeys ...bool) map[string][]any { return dtToMap(t, useNamesAsKeys...) }
func (t *DataTable) ToSQL(db *sql.DB, tableName string, options ...ToSQLOptions) error { return dtToSQL(t, db, tableName, options) }
func (t *DataTable) Transpose() *DataTable { return dtTranspose(t) }
func (t *DataTable) UpdateCol(index string, dl *DataList) *DataTable { return dtUpdateCol(t, index, dl) }
func (t *DataTable) UpdateColByNumber(index int, dl *DataList) *DataTable { return dtUpdateColByNumber(t, index, dl) }
func (t *DataTable) UpdateElement(rowIndex int, columnIndex string, value any) *DataTable { return dtUpdateElement(t, rowIndex, columnIndex, value) }
func (t *DataTable) UpdateRow(index int, dl *DataList) *DataTable { return dtUpdateRow(t, index, dl) }
func (t *DataTable) getMaxColLength() int { return dt_getMaxColLength(t) }
func (t *DataTable) getRowNameByIndex(index int) (string, bool) { return dt_getRowNameByIndex(t, index) }
func (t *DataTable) updateTimestamp() { dt_updateTimestamp(t) }

func dtAddColUsingCCL(t *DataTable, newColName string, ccl string) *DataTable
func dtAppendCols(t *DataTable, columns ...*DataList) *DataTable
func dtAppendRowsByColIndex(t *DataTable, rowsData ...map[string]any) *DataTable
func dtAppendRowsByColName(t *DataTable, rowsData ...map[string]any) *DataTable
func dtAppendRowsFromDataList(t *DataTable, rowsData ...*DataList) *DataTable
func dtAtomicDo(t *DataTable, f func(t *DataTable))
func dtChangeColName(t *DataTable, oldName string, newName string) *DataTable
func dtChangeRowName(t *DataTable, oldName string, newName string) *DataTable
func dtClearErr(t *DataTable) *DataTable
func dtClone(t *DataTable) *DataTable
func dtColNames(t *DataTable) []string
func dtColNamesToFirstRow(t *DataTable) *DataTable
func dtCount(t *DataTable, value any) int
func dtData(t *DataTable, useNamesAsKeys ...bool) map[string][]any
func dtDropColNames(t *DataTable) *DataTable
func dtDropColsByIndex(t *DataTable, columnIndices ...string) *DataTable
func dtDropColsByName(t *DataTable, columnNames ...string) *DataTable
func dtDropColsByNumber(t *DataTable, columnIndices ...int) *DataTable
func dtDropColsContain(t *DataTable, value ...any) *DataTable
func dtDropColsContainExcelNA(t *DataTable) *DataTable
func dtDropColsContainNaN(t *DataTable) *DataTable
func dtDropColsContainNil(t *DataTable) *DataTable
func dtDropColsContainNumber(t *DataTable) *DataTable
func dtDropColsContainString(t *DataTable) *DataTable
func dtDropRowNames(t *DataTable) *DataTable
func dtDropRowsByIndex(t *DataTable, index ...int) *DataTable
func dtDropRowsByName(t *DataTable, rowNames ...string) *DataTable
func dtDropRowsContain(t *DataTable, value ...any) *DataTable
func dtDropRowsContainExcelNA(t *DataTable) *DataTable
func dtDropRowsContainNaN(t *DataTable) *DataTable
func dtDropRowsContainNil(t *DataTable) *DataTable
func dtDropRowsContainNumber(t *DataTable) *DataTable
func dtDropRowsContainString(t *DataTable) *DataTable
func dtEditColByIndexUsingCCL(t *DataTable, colIndex string, ccl string) *DataTable
func dtEditColByNameUsingCCL(t *DataTable, colName string, ccl string) *DataTable
func dtErr(t *DataTable) *ErrorInfo
func dtExecuteCCL(t *DataTable, ccl string) *DataTable
func dtFilter(t *DataTable, filterFunc func(rowIndex int, columnIndex string, value any) bool) *DataTable
func dtFilterByCustomElement(t *DataTable, f func(value any) bool) *DataTable
func dtFilterCols(t *DataTable, filterFunc func(rowIndex int, rowName string, value any) bool) *DataTable
func dtFilterColsByColIndexEqualTo(t *DataTable, index string) *DataTable
func dtFilterColsByColIndexGreaterThan(t *DataTable, index string) *DataTable
func dtFilterColsByColIndexGreaterThanOrEqualTo(t *DataTable, index string) *DataTable
func dtFilterColsByColIndexLessThan(t *DataTable, index string) *DataTable
func dtFilterColsByColIndexLessThanOrEqualTo(t *DataTable, index string) *DataTable
func dtFilterColsByColNameContains(t *DataTable, substring string) *DataTable
func dtFilterColsByColNameEqualTo(t *DataTable, name string) *DataTable
func dtFilterRows(t *DataTable, filterFunc func(columnIndex string, columnName string, value any) bool) *DataTable
func dtFilterRowsByRowIndexEqualTo(t *DataTable, index int) *DataTable
func dtFilterRowsByRowIndexGreaterThan(t *DataTable, threshold int) *DataTable
func dtFilterRowsByRowIndexGreaterThanOrEqualTo(t *DataTable, threshold int) *DataTable
func dtFilterRowsByRowIndexLessThan(t *DataTable, threshold int) *DataTable
func dtFilterRowsByRowIndexLessThanOrEqualTo(t *DataTable, threshold int) *DataTable
func dtFilterRowsByRowNameContains(t *DataTable, substring string) *DataTable
func dtFilterRowsByRowNameEqualTo(t *DataTable, name string) *DataTable
func dtFindColsIfAllElementsContainSubstring(t *DataTable, substring string) []string
func dtFindColsIfAnyElementContainsSubstring(t *DataTable, substring string) []string
func dtFindColsIfContains(t *DataTable, value any) []string
func dtFindColsIfContainsAll(t *DataTable, values ...any) []string
func dtFindRowsIfAllElementsContainSubstring(t *DataTable, substring string) []int
func dtFindRowsIfAnyElementContainsSubstring(t *DataTable, substring string) []int
func dtFindRowsIfContains(t *DataTable, value any) []int
func dtFindRowsIfContainsAll(t *DataTable, values ...any) []int
func dtGetCol(t *DataTable, index string) *DataList
func dtGetColByName(t *DataTable, name string) *DataList
func dtGetColByNumber(t *DataTable, index int) *DataList
func dtGetColIndexByName(t *DataTable, name string) string
func dtGetColIndexByNumber(t *DataTable, number int) string
func dtGetColNameByNumber(t *DataTable, number int) string
func dtGetColNumberByName(t *DataTable, name string) int
func dtGetCreationTimestamp(t *DataTable) int64
func dtGetElement(t *DataTable, rowIndex int, columnIndex string) any
func dtGetElementByNumberIndex(t *DataTable, rowIndex int, columnIndex int) any
func dtGetLastModifiedTimestamp(t *DataTable) int64
func dtGetName(t *DataTable) string
func dtGetRow(t *DataTable, index int) *DataList
func dtGetRowByName(t *DataTable, name string) *DataList
func dtGetRowIndexByName(t *DataTable, name string) (int, bool)
func dtGetRowNameByIndex(t *DataTable, index int) (string, bool)
func dtHeaders(t *DataTable) []string
func dtMap(t *DataTable, mapFunc func(rowIndex int, colIndex string, value any) any) *DataTable
func dtMean(t *DataTable) any
func dtMerge(t *DataTable, other IDataTable, direction MergeDirection, mode MergeMode, on ...string) (*DataTable, error)
func dtNumCols(t *DataTable) int
func dtNumRows(t *DataTable) int
func dtReplace(t *DataTable, oldValue any, newValue any) *DataTable
func dtReplaceInCol(t *DataTable, columnIndex string, oldValue any, newValue any, mode ...int) *DataTable
func dtReplaceInRow(t *DataTable, rowIndex int, oldValue any, newValue any, mode ...int) *DataTable
func dtReplaceNaNsAndNilsInCol(t *DataTable, columnIndex string, newValue any, mode ...int) *DataTable
func dtReplaceNaNsAndNilsInRow(t *DataTable, rowIndex int, newValue any, mode ...int) *DataTable
func dtReplaceNaNsAndNilsWith(t *DataTable, newValue any) *DataTable
func dtReplaceNaNsInCol(t *DataTable, columnIndex string, newValue any, mode ...int) *DataTable
func dtReplaceNaNsInRow(t *DataTable, rowIndex int, newValue any, mode ...int) *DataTable
func dtReplaceNaNsWith(t *DataTable, newValue any) *DataTable
func dtReplaceNilsInCol(t *DataTable, columnIndex string, newValue any, mode ...int) *DataTable
func dtReplaceNilsInRow(t *DataTable, rowIndex int, newValue any, mode ...int) *DataTable
func dtReplaceNilsWith(t *DataTable, newValue any) *DataTable
func dtRowNames(t *DataTable) []string
func dtRowNamesToFirstCol(t *DataTable) *DataTable
func dtSetColNameByIndex(t *DataTable, columnIndex string, newName string) *DataTable
func dtSetColNameByNumber(t *DataTable, columnNumber int, newName string) *DataTable
func dtSetColNames(t *DataTable, colNames []string) *DataTable
func dtSetColToRowNames(t *DataTable, columnIndex string) *DataTable
func dtSetHeaders(t *DataTable, headers []string) *DataTable
func dtSetName(t *DataTable, name string) *DataTable
func dtSetRowNameByIndex(t *DataTable, index int, name string) *DataTable
func dtSetRowNames(t *DataTable, rowNames []string) *DataTable
func dtSetRowToColNames(t *DataTable, rowIndex int) *DataTable
func dtShow(t *DataTable)
func dtShowRange(t *DataTable, startEnd ...any)
func dtShowTypes(t *DataTable)
func dtShowTypesRange(t *DataTable, startEnd ...any)
func dtSimpleRandomSample(t *DataTable, sampleSize int) *DataTable
func dtSize(t *DataTable) (int, int)
func dtSortBy(t *DataTable, configs ...DataTableSortConfig) *DataTable
func dtSummary(t *DataTable)
func dtSwapColsByIndex(t *DataTable, columnIndex1 string, columnIndex2 string) *DataTable
func dtSwapColsByName(t *DataTable, columnName1 string, columnName2 string) *DataTable
func dtSwapColsByNumber(t *DataTable, columnNumber1 int, columnNumber2 int) *DataTable
func dtSwapRowsByIndex(t *DataTable, rowIndex1 int, rowIndex2 int) *DataTable
func dtSwapRowsByName(t *DataTable, rowName1 string, rowName2 string) *DataTable
func dtTo2DSlice(t *DataTable) [][]any
func dtToCSV(t *DataTable, filePath string, setRowNamesToFirstCol bool, setColNamesToFirstRow bool, includeBOM bool) error
func dtToJSON(t *DataTable, filePath string, useColNames bool) error
func dtToJSON_Bytes(t *DataTable, useColNames bool) []byte
func dtToJSON_String(t *DataTable, useColNames bool) string
func dtToMap(t *DataTable, useNamesAsKeys ...bool) map[string][]any
func dtToSQL(t *DataTable, db *sql.DB, tableName string, options []ToSQLOptions) error
func dtTranspose(t *DataTable) *DataTable
func dtUpdateCol(t *DataTable, index string, dl *DataList) *DataTable
func dtUpdateColByNumber(t *DataTable, index int, dl *DataList) *DataTable
func dtUpdateElement(t *DataTable, rowIndex int, columnIndex string, value any) *DataTable
func dtUpdateRow(t *DataTable, index int, dl *DataList) *DataTable
func dt_getMaxColLength(t *DataTable) int
func dt_getRowNameByIndex(t *DataTable, index int) (string, bool)
func dt_updateTimestamp(t *DataTable)

// --- Interface wrappers (for the interpreter; scripts cannot name them) ---

// _IDataList is the record through which a value of another type would stand for IDataList: one
// function per operation. It lacks the interface's internal operations, so it never is one.
type _IDataList struct {
	IValue any
	WAppend func(...any) *DataList
	WAppendDataList func(IDataList) *DataList
	WAtomicDo func(func(l *DataList))
	WCapitalize func() *DataList
	WClear func() *DataList
	WClearErr func() *DataList
	WClearNaNs func() *DataList
	WClearNils func() *DataList
	WClearNilsAndNaNs func() *DataList
	WClearNumbers func() *DataList
	WClearOutliers func(float64) *DataList
	WClearStrings func() *DataList
	WClone func() *DataList
	WConcat func(IDataList) *DataList
	WCount func(any) int
	WCounter func() map[any]int
	WData func() []any
	WDifference func() *DataList
	WDoubleExponentialSmoothing func(float64, float64) *DataList
	WDrop func(int) *DataList
	WDropAll func(...any) *DataList
	WDropIfContains func(string) *DataList
	WErr func() *ErrorInfo
	WExponentialSmoothing func(float64) *DataList
	WFillNaNWithMean func() *DataList
	WFilter func(func(any) bool) *DataList
	WFindAll func(any) []int
	WFindFirst func(any) any
	WFindLast func(any) any
	WGMean func() float64
	WGet func(int) any
	WGetCreationTimestamp func() int64
	WGetLastModifiedTimestamp func() int64
	WGetName func() string
	WHermiteInterpolation func(float64, []float64) float64
	WIQR func() float64
	WInsertAt func(int, any) *DataList
	WIsEqualTo func(*DataList) bool
	WIsTheSameAs func(*DataList) bool
	WLagrangeInterpolation func(float64) float64
	WLen func() int
	WLinearInterpolation func(float64) float64
	WLower func() *DataList
	WMAD func() float64
	WMap func(func(int, any) any) *DataList
	WMax func() float64
	WMean func() float64
	WMedian func() float64
	WMin func() float64
	WMode func() []float64
	WMovingAverage func(int) *DataList
	WMovingStdev func(int) *DataList
	WNearestNeighborInterpolation func(float64) float64
	WNewtonInterpolation func(float64) float64
	WNormalize func() *DataList
	WParseNumbers func() *DataList
	WParseStrings func() *DataList
	WPercentile func(float64) float64
	WPop func() any
	WQuadraticInterpolation func(float64) float64
	WQuartile func(int) float64
	WRange func() float64
	WRank func() *DataList
	WReplaceAll func(any, any) *DataList
	WReplaceFirst func(any, any) *DataList
	WReplaceLast func(any, any) *DataList
	WReplaceNaNsAndNilsWith func(any) *DataList
	WReplaceNaNsWith func(any) *DataList
	WReplaceNilsWith func(any) *DataList
	WReplaceOutliers func(float64, float64) *DataList
	WReverse func() *DataList
	WSetName func(string) *DataList
	WShow func()
	WShowRange func(...any)
	WShowTypes func()
	WShowTypesRange func(...any)
	WSort func(...bool) *DataList
	WStandardize func() *DataList
	WStdev func() float64
	WStdevP func() float64
	WSum func() float64
	WSummary func()
	WToF64Slice func() []float64
	WToStringSlice func() []string
	WUpdate func(int, any) *DataList
	WUpper func() *DataList
	WVar func() float64
	WVarP func() float64
	WWeightedMean func(any) float64
	WWeightedMovingAverage func(int, any) *DataList
}

func (w _IDataList) Append(values ...any) *DataList { return w.WAppend(values...) }
func (w _IDataList) AppendDataList(other IDataList) *DataList { return w.WAppendDataList(other) }
func (w _IDataList) AtomicDo(f func(l *DataList)) { w.WAtomicDo(f) }
func (w _IDataList) Capitalize() *DataList { return w.WCapitalize() }
func (w _IDataList) Clear() *DataList { return w.WClear() }
func (w _IDataList) ClearErr() *DataList { return w.WClearErr() }
func (w _IDataList) ClearNaNs() *DataList { return w.WClearNaNs() }
func (w _IDataList) ClearNils() *DataList { return w.WClearNils() }
func (w _IDataList) ClearNilsAndNaNs() *DataList { return w.WClearNilsAndNaNs() }
func (w _IDataList) ClearNumbers() *DataList { return w.WClearNumbers() }
func (w _IDataList) ClearOutliers(stdDev float64) *DataList { return w.WClearOutliers(stdDev) }
func (w _IDataList) ClearStrings() *DataList { return w.WClearStrings() }
func (w _IDataList) Clone() *DataList { return w.WClone() }
func (w _IDataList) Concat(other IDataList) *DataList { return w.WConcat(other) }
func (w _IDataList) Count(value any) int { return w.WCount(value) }
func (w _IDataList) Counter() map[any]int { return w.WCounter() }
func (w _IDataList) Data() []any { return w.WData() }
func (w _IDataList) Difference() *DataList { return w.WDifference() }
func (w _IDataList) DoubleExponentialSmoothing(alpha float64, beta float64) *DataList { return w.WDoubleExponentialSmoothing(alpha, beta) }
func (w _IDataList) Drop(index int) *DataList { return w.WDrop(index) }
func (w _IDataList) DropAll(toDrop ...any) *DataList { return w.WDropAll(toDrop...) }
func (w _IDataList) DropIfContains(value string) *DataList { return w.WDropIfContains(value) }
func (w _IDataList) Err() *ErrorInfo { return w.WErr() }
func (w _IDataList) ExponentialSmoothing(alpha float64) *DataList { return w.WExponentialSmoothing(alpha) }
func (w _IDataList) FillNaNWithMean() *DataList { return w.WFillNaNWithMean() }
func (w _IDataList) Filter(filterFunc func(any) bool) *DataList { return w.WFilter(filterFunc) }
func (w _IDataList) FindAll(value any) []int { return w.WFindAll(value) }
func (w _IDataList) FindFirst(value any) any { return w.WFindFirst(value) }
func (w _IDataList) FindLast(value any) any { return w.WFindLast(value) }
func (w _IDataList) GMean() float64 { return w.WGMean() }
func (w _IDataList) Get(index int) any { return w.WGet(index) }
func (w _IDataList) GetCreationTimestamp() int64 { return w.WGetCreationTimestamp() }
func (w _IDataList) GetLastModifiedTimestamp() int64 { return w.WGetLastModifiedTimestamp() }
func (w _IDataList) GetName() string { return w.WGetName() }
func (w _IDataList) HermiteInterpolation(index float64, derivatives []float64) float64 { return w.WHermiteInterpolation(index, derivatives) }
func (w _IDataList) IQR() float64 { return w.WIQR() }
func (w _IDataList) InsertAt(index int, value any) *DataList { return w.WInsertAt(index, value) }
func (w _IDataList) IsEqualTo(anotherList *DataList) bool { return w.WIsEqualTo(anotherList) }
func (w _IDataList) IsTheSameAs(anotherList *DataList) bool { return w.WIsTheSameAs(anotherList) }
func (w _IDataList) LagrangeInterpolation(index float64) float64 { return w.WLagrangeInterpolation(index) }
func (w _IDataList) Len() int { return w.WLen() }
func (w _IDataList) LinearInterpolation(index float64) float64 { return w.WLinearInterpolation(index) }
func (w _IDataList) Lower() *DataList { return w.WLower() }
func (w _IDataList) MAD() float64 { return w.WMAD() }
func (w _IDataList) Map(mapFunc func(int, any) any) *DataList { return w.WMap(mapFunc) }
func (w _IDataList) Max() float64 { return w.WMax() }
func (w _IDataList) Mean() float64 { return w.WMean() }
func (w _IDataList) Median() float64 { return w.WMedian() }
func (w _IDataList) Min() float64 { return w.WMin() }
func (w _IDataList) Mode() []float64 { return w.WMode() }
func (w _IDataList) MovingAverage(windowSize int) *DataList { return w.WMovingAverage(windowSize) }
func (w _IDataList) MovingStdev(windowSize int) *DataList { return w.WMovingStdev(windowSize) }
func (w _IDataList) NearestNeighborInterpolation(index float64) float64 { return w.WNearestNeighborInterpolation(index) }
func (w _IDataList) NewtonInterpolation(index float64) float64 { return w.WNewtonInterpolation(index) }
func (w _IDataList) Normalize() *DataList { return w.WNormalize() }
func (w _IDataList) ParseNumbers() *DataList { return w.WParseNumbers() }
func (w _IDataList) ParseStrings() *DataList { return w.WParseStrings() }
func (w _IDataList) Percentile(p float64) float64 { return w.WPercentile(p) }
func (w _IDataList) Pop() any { return w.WPop() }
func (w _IDataList) QuadraticInterpolation(index float64) float64 { return w.WQuadraticInterpolation(index) }
func (w _IDataList) Quartile(q int) float64 { return w.WQuartile(q) }
func (w _IDataList) Range() float64 { return w.WRange() }
func (w _IDataList) Rank() *DataList { return w.WRank() }
func (w _IDataList) ReplaceAll(oldValue any, newValue any) *DataList { return w.WReplaceAll(oldValue, newValue) }
func (w _IDataList) ReplaceFirst(oldValue any, newValue any) *DataList { return w.WReplaceFirst(oldValue, newValue) }
func (w _IDataList) ReplaceLast(oldValue any, newValue any) *DataList { return w.WReplaceLast(oldValue, newValue) }
func (w _IDataList) ReplaceNaNsAndNilsWith(newValue any) *DataList { return w.WReplaceNaNsAndNilsWith(newValue) }
func (w _IDataList) ReplaceNaNsWith(newValue any) *DataList { return w.WReplaceNaNsWith(newValue) }
func (w _IDataList) ReplaceNilsWith(newValue any) *DataList { return w.WReplaceNilsWith(newValue) }
func (w _IDataList) ReplaceOutliers(stdDev float64, replaceValue float64) *DataList { return w.WReplaceOutliers(stdDev, replaceValue) }
func (w _IDataList) Reverse() *DataList { return w.WReverse() }
func (w _IDataList) SetName(name string) *DataList { return w.WSetName(name) }
func (w _IDataList) Show() { w.WShow() }
func (w _IDataList) ShowRange(startEnd ...any) { w.WShowRange(startEnd...) }
func (w _IDataList) ShowTypes() { w.WShowTypes() }
func (w _IDataList) ShowTypesRange(startEnd ...any) { w.WShowTypesRange(startEnd...) }
func (w _IDataList) Sort(ascending ...bool) *DataList { return w.WSort(ascending...) }
func (w _IDataList) Standardize() *DataList { return w.WStandardize() }
func (w _IDataList) Stdev() float64 { return w.WStdev() }
func (w _IDataList) StdevP() float64 { return w.WStdevP() }
func (w _IDataList) Sum() float64 { return w.WSum() }
func (w _IDataList) Summary() { w.WSummary() }
func (w _IDataList) ToF64Slice() []float64 { return w.WToF64Slice() }
func (w _IDataList) ToStringSlice() []string { return w.WToStringSlice() }
func (w _IDataList) Update(index int, newValue any) *DataList { return w.WUpdate(index, newValue) }
func (w _IDataList) Upper() *DataList { return w.WUpper() }
func (w _IDataList) Var() float64 { return w.WVar() }
func (w _IDataList) VarP() float64 { return w.WVarP() }
func (w _IDataList) WeightedMean(weights any) float64 { return w.WWeightedMean(weights) }
func (w _IDataList) WeightedMovingAverage(windowSize int, weights any) *DataList { return w.WWeightedMovingAverage(windowSize, weights) }

// _IDataTable is the record through which a value of another type would stand for IDataTable: one
// function per operation. It lacks the interface's internal operations, so it never is one.
type _IDataTable struct {
	IValue any
	WAddColUsingCCL func(string, string) *DataTable
	WAppendCols func(...*DataList) *DataTable
	WAppendRowsByColIndex func(...map[string]any) *DataTable
	WAppendRowsByColName func(...map[string]any) *DataTable
	WAppendRowsFromDataList func(...*DataList) *DataTable
	WAtomicDo func(func(t *DataTable))
	WChangeColName func(string, string) *DataTable
	WChangeRowName func(string, string) *DataTable
	WClearErr func() *DataTable
	WClone func() *DataTable
	WColNames func() []string
	WColNamesToFirstRow func() *DataTable
	WCount func(any) int
	WData func(...bool) map[string][]any
	WDropColNames func() *DataTable
	WDropColsByIndex func(...string) *DataTable
	WDropColsByName func(...string) *DataTable
	WDropColsByNumber func(...int) *DataTable
	WDropColsContain func(...any) *DataTable
	WDropColsContainExcelNA func() *DataTable
	WDropColsContainNaN func() *DataTable
	WDropColsContainNil func() *DataTable
	WDropColsContainNumber func() *DataTable
	WDropColsContainString func() *DataTable
	WDropRowNames func() *DataTable
	WDropRowsByIndex func(...int) *DataTable
	WDropRowsByName func(...string) *DataTable
	WDropRowsContain func(...any) *DataTable
	WDropRowsContainExcelNA func() *DataTable
	WDropRowsContainNaN func() *DataTable
	WDropRowsContainNil func() *DataTable
	WDropRowsContainNumber func() *DataTable
	WDropRowsContainString func() *DataTable
	WErr func() *ErrorInfo
	WFilter func(func(rowIndex int, columnIndex string, value any) bool) *DataTable
	WFilterByCustomElement func(func(value any) bool) *DataTable
	WFilterCols func(func(rowIndex int, rowName string, value any) bool) *DataTable
	WFilterColsByColIndexEqualTo func(string) *DataTable
	WFilterColsByColIndexGreaterThan func(string) *DataTable
	WFilterColsByColIndexGreaterThanOrEqualTo func(string) *DataTable
	WFilterColsByColIndexLessThan func(string) *DataTable
	WFilterColsByColIndexLessThanOrEqualTo func(string) *DataTable
	WFilterColsByColNameContains func(string) *DataTable
	WFilterColsByColNameEqualTo func(string) *DataTable
	WFilterRows func(func(columnIndex string, columnName string, value any) bool) *DataTable
	WFilterRowsByRowIndexEqualTo func(int) *DataTable
	WFilterRowsByRowIndexGreaterThan func(int) *DataTable
	WFilterRowsByRowIndexGreaterThanOrEqualTo func(int) *DataTable
	WFilterRowsByRowIndexLessThan func(int) *DataTable
	WFilterRowsByRowIndexLessThanOrEqualTo func(int) *DataTable
	WFilterRowsByRowNameContains func(string) *DataTable
	WFilterRowsByRowNameEqualTo func(string) *DataTable
	WFindColsIfAllElementsContainSubstring func(string) []string
	WFindColsIfAnyElementContainsSubstring func(string) []string
	WFindColsIfContains func(any) []string
	WFindColsIfContainsAll func(...any) []string
	WFindRowsIfAllElementsContainSubstring func(string) []int
	WFindRowsIfAnyElementContainsSubstring func(string) []int
	WFindRowsIfContains func(any) []int
	WFindRowsIfContainsAll func(...any) []int
	WGetCol func(string) *DataList
	WGetColByName func(string) *DataList
	WGetColByNumber func(int) *DataList
	WGetColIndexByName func(string) string
	WGetColIndexByNumber func(int) string
	WGetColNameByNumber func(int) string
	WGetColNumberByName func(string) int
	WGetCreationTimestamp func() int64
	WGetElement func(int, string) any
	WGetElementByNumberIndex func(int, int) any
	WGetLastModifiedTimestamp func() int64
	WGetName func() string
	WGetRow func(int) *DataList
	WGetRowByName func(string) *DataList
	WGetRowIndexByName func(string) (int, bool)
	WGetRowNameByIndex func(int) (string, bool)
	WHeaders func() []string
	WMap func(func(rowIndex int, colIndex string, value any) any) *DataTable
	WMean func() any
	WMerge func(IDataTable, MergeDirection, MergeMode, ...string) (*DataTable, error)
	WNumCols func() int
	WNumRows func() int
	WReplace func(any, any) *DataTable
	WReplaceInCol func(string, any, any, ...int) *DataTable
	WReplaceInRow func(int, any, any, ...int) *DataTable
	WReplaceNaNsAndNilsInCol func(string, any, ...int) *DataTable
	WReplaceNaNsAndNilsInRow func(int, any, ...int) *DataTable
	WReplaceNaNsAndNilsWith func(any) *DataTable
	WReplaceNaNsInCol func(string, any, ...int) *DataTable
	WReplaceNaNsInRow func(int, any, ...int) *DataTable
	WReplaceNaNsWith func(any) *DataTable
	WReplaceNilsInCol func(string, any, ...int) *DataTable
	WReplaceNilsInRow func(int, any, ...int) *DataTable
	WReplaceNilsWith func(any) *DataTable
	WRowNames func() []string
	WRowNamesToFirstCol func() *DataTable
	WSetColNameByIndex func(string, string) *DataTable
	WSetColNameByNumber func(int, string) *DataTable
	WSetColNames func([]string) *DataTable
	WSetColToRowNames func(string) *DataTable
	WSetHeaders func([]string) *DataTable
	WSetName func(string) *DataTable
	WSetRowNameByIndex func(int, string) *DataTable
	WSetRowNames func([]string) *DataTable
	WSetRowToColNames func(int) *DataTable
	WShow func()
	WShowRange func(...any)
	WShowTypes func()
	WShowTypesRange func(...any)
	WSimpleRandomSample func(int) *DataTable
	WSize func() (int, int)
	WSortBy func(...DataTableSortConfig) *DataTable
	WSummary func()
	WSwapColsByIndex func(string, string) *DataTable
	WSwapColsByName func(string, string) *DataTable
	WSwapColsByNumber func(int, int) *DataTable
	WSwapRowsByIndex func(int, int) *DataTable
	WSwapRowsByName func(string, string) *DataTable
	WTo2DSlice func() [][]any
	WToCSV func(string, bool, bool, bool) error
	WToJSON func(string, bool) error
	WToJSON_Bytes func(bool) []byte
	WToJSON_String func(bool) string
	WToMap func(...bool) map[string][]any
	WToSQL func(*sql.DB, string, ...ToSQLOptions) error
	WTranspose func() *DataTable
	WUpdateCol func(string, *DataList) *DataTable
	WUpdateColByNumber func(int, *DataList) *DataTable
	WUpdateElement func(int, string, any) *DataTable
	WUpdateRow func(int, *DataList) *DataTable
}

func (w _IDataTable) AddColUsingCCL(newColName string, ccl string) *DataTable { return w.WAddColUsingCCL(newColName, ccl) }
func (w _IDataTable) AppendCols(columns ...*DataList) *DataTable { return w.WAppendCols(columns...) }
func (w _IDataTable) AppendRowsByColIndex(rowsData ...map[string]any) *DataTable { return w.WAppendRowsByColIndex(rowsData...) }
func (w _IDataTable) AppendRowsByColName(rowsData ...map[string]any) *DataTable { return w.WAppendRowsByColName(rowsData...) }
func (w _IDataTable) AppendRowsFromDataList(rowsData ...*DataList) *DataTable { return w.WAppendRowsFromDataList(rowsData...) }
func (w _IDataTable) AtomicDo(f func(t *DataTable)) { w.WAtomicDo(f) }
func (w _IDataTable) ChangeColName(oldName string, newName string) *DataTable { return w.WChangeColName(oldName, newName) }
func (w _IDataTable) ChangeRowName(oldName string, newName string) *DataTable { return w.WChangeRowName(oldName, newName) }
func (w _IDataTable) ClearErr() *DataTable { return w.WClearErr() }
func (w _IDataTable) Clone() *DataTable { return w.WClone() }
func (w _IDataTable) ColNames() []string { return w.WColNames() }
func (w _IDataTable) ColNamesToFirstRow() *DataTable { return w.WColNamesToFirstRow() }
func (w _IDataTable) Count(value any) int { return w.WCount(value) }
func (w _IDataTable) Data(useNamesAsKeys ...bool) map[string][]any { return w.WData(useNamesAsKeys...) }
func (w _IDataTable) DropColNames() *DataTable { return w.WDropColNames() }
func (w _IDataTable) DropColsByIndex(columnIndices ...string) *DataTable { return w.WDropColsByIndex(columnIndices...) }
func (w _IDataTable) DropColsByName(columnNames ...string) *DataTable { return w.WDropColsByName(columnNames...) }
func (w _IDataTable) DropColsByNumber(columnIndices ...int) *DataTable { return w.WDropColsByNumber(columnIndices...) }
func (w _IDataTable) DropColsContain(value ...any) *DataTable { return w.WDropColsContain(value...) }
func (w _IDataTable) DropColsContainExcelNA() *DataTable { return w.WDropColsContainExcelNA() }
func (w _IDataTable) DropColsContainNaN() *DataTable { return w.WDropColsContainNaN() }
func (w _IDataTable) DropColsContainNil() *DataTable { return w.WDropColsContainNil() }
func (w _IDataTable) DropColsContainNumber() *DataTable { return w.WDropColsContainNumber() }
func (w _IDataTable) DropColsContainString() *DataTable { return w.WDropColsContainString() }
func (w _IDataTable) DropRowNames() *DataTable { return w.WDropRowNames() }
func (w _IDataTable) DropRowsByIndex(index ...int) *DataTable { return w.WDropRowsByIndex(index...) }
func (w _IDataTable) DropRowsByName(rowNames ...string) *DataTable { return w.WDropRowsByName(rowNames...) }
func (w _IDataTable) DropRowsContain(value ...any) *DataTable { return w.WDropRowsContain(value...) }
func (w _IDataTable) DropRowsContainExcelNA() *DataTable { return w.WDropRowsContainExcelNA() }
func (w _IDataTable) DropRowsContainNaN() *DataTable { return w.WDropRowsContainNaN() }
func (w _IDataTable) DropRowsContainNil() *DataTable { return w.WDropRowsContainNil() }
func (w _IDataTable) DropRowsContainNumber() *DataTable { return w.WDropRowsContainNumber() }
func (w _IDataTable) DropRowsContainString() *DataTable { return w.WDropRowsContainString() }
func (w _IDataTable) Err() *ErrorInfo { return w.WErr() }
func (w _IDataTable) Filter(filterFunc func(rowIndex int, columnIndex string, value any) bool) *DataTable { return w.WFilter(filterFunc) }
func (w _IDataTable) FilterByCustomElement(f func(value any) bool) *DataTable { return w.WFilterByCustomElement(f) }
func (w _IDataTable) FilterCols(filterFunc func(rowIndex int, rowName string, value any) bool) *DataTable { return w.WFilterCols(filterFunc) }
func (w _IDataTable) FilterColsByColIndexEqualTo(index string) *DataTable { return w.WFilterColsByColIndexEqualTo(index) }
func (w _IDataTable) FilterColsByColIndexGreaterThan(index string) *DataTable { return w.WFilterColsByColIndexGreaterThan(index) }
func (w _IDataTable) FilterColsByColIndexGreaterThanOrEqualTo(index string) *DataTable { return w.WFilterColsByColIndexGreaterThanOrEqualTo(index) }
func (w _IDataTable) FilterColsByColIndexLessThan(index string) *DataTable { return w.WFilterColsByColIndexLessThan(index) }
func (w _IDataTable) FilterColsByColIndexLessThanOrEqualTo(index string) *DataTable { return w.WFilterColsByColIndexLessThanOrEqualTo(index) }
func (w _IDataTable) FilterColsByColNameContains(substring string) *DataTable { return w.WFilterColsByColNameContains(substring) }
func (w _IDataTable) FilterColsByColNameEqualTo(name string) *DataTable { return w.WFilterColsByColNameEqualTo(name) }
func (w _IDataTable) FilterRows(filterFunc func(columnIndex string, columnName string, value any) bool) *DataTable { return w.WFilterRows(filterFunc) }
func (w _IDataTable) FilterRowsByRowIndexEqualTo(index int) *DataTable { return w.WFilterRowsByRowIndexEqualTo(index) }
func (w _IDataTable) FilterRowsByRowIndexGreaterThan(threshold int) *DataTable { return w.WFilterRowsByRowIndexGreaterThan(threshold) }
func (w _IDataTable) FilterRowsByRowIndexGreaterThanOrEqualTo(threshold int) *DataTable { return w.WFilterRowsByRowIndexGreaterThanOrEqualTo(threshold) }
func (w _IDataTable) FilterRowsByRowIndexLessThan(threshold int) *DataTable { return w.WFilterRowsByRowIndexLessThan(threshold) }
func (w _IDataTable) FilterRowsByRowIndexLessThanOrEqualTo(threshold int) *DataTable { return w.WFilterRowsByRowIndexLessThanOrEqualTo(threshold) }
func (w _IDataTable) FilterRowsByRowNameContains(substring string) *DataTable { return w.WFilterRowsByRowNameContains(substring) }
func (w _IDataTable) FilterRowsByRowNameEqualTo(name string) *DataTable { return w.WFilterRowsByRowNameEqualTo(name) }
func (w _IDataTable) FindColsIfAllElementsContainSubstring(substring string) []string { return w.WFindColsIfAllElementsContainSubstring(substring) }
func (w _IDataTable) FindColsIfAnyElementContainsSubstring(substring string) []string { return w.WFindColsIfAnyElementContainsSubstring(substring) }
func (w _IDataTable) FindColsIfContains(value any) []string { return w.WFindColsIfContains(value) }
func (w _IDataTable) FindColsIfContainsAll(values ...any) []string { return w.WFindColsIfContainsAll(values...) }
func (w _IDataTable) FindRowsIfAllElementsContainSubstring(substring string) []int { return w.WFindRowsIfAllElementsContainSubstring(substring) }
func (w _IDataTable) FindRowsIfAnyElementContainsSubstring(substring string) []int { return w.WFindRowsIfAnyElementContainsSubstring(substring) }
func (w _IDataTable) FindRowsIfContains(value any) []int { return w.WFindRowsIfContains(value) }
func (w _IDataTable) FindRowsIfContainsAll(values ...any) []int { return w.WFindRowsIfContainsAll(values...) }
func (w _IDataTable) GetCol(index string) *DataList { return w.WGetCol(index) }
func (w _IDataTable) GetColByName(name string) *DataList { return w.WGetColByName(name) }
func (w _IDataTable) GetColByNumber(index int) *DataList { return w.WGetColByNumber(index) }
func (w _IDataTable) GetColIndexByName(name string) string { return w.WGetColIndexByName(name) }
func (w _IDataTable) GetColIndexByNumber(number int) string { return w.WGetColIndexByNumber(number) }
func (w _IDataTable) GetColNameByNumber(number int) string { return w.WGetColNameByNumber(number) }
func (w _IDataTable) GetColNumberByName(name string) int { return w.WGetColNumberByName(name) }
func (w _IDataTable) GetCreationTimestamp() int64 { return w.WGetCreationTimestamp() }
func (w _IDataTable) GetElement(rowIndex int, columnIndex string) any { return w.WGetElement(rowIndex, columnIndex) }
func (w _IDataTable) GetElementByNumberIndex(rowIndex int, columnIndex int) any { return w.WGetElementByNumberIndex(rowIndex, columnIndex) }
func (w _IDataTable) GetLastModifiedTimestamp() int64 { return w.WGetLastModifiedTimestamp() }
func (w _IDataTable) GetName() string { return w.WGetName() }
func (w _IDataTable) GetRow(index int) *DataList { return w.WGetRow(index) }
func (w _IDataTable) GetRowByName(name string) *DataList { return w.WGetRowByName(name) }
func (w _IDataTable) GetRowIndexByName(name string) (int, bool) { return w.WGetRowIndexByName(name) }
func (w _IDataTable) GetRowNameByIndex(index int) (string, bool) { return w.WGetRowNameByIndex(index) }
func (w _IDataTable) Headers() []string { return w.WHeaders() }
func (w _IDataTable) Map(mapFunc func(rowIndex int, colIndex string, value any) any) *DataTable { return w.WMap(mapFunc) }
func (w _IDataTable) Mean() any { return w.WMean() }
func (w _IDataTable) Merge(other IDataTable, direction MergeDirection, mode MergeMode, on ...string) (*DataTable, error) { return w.WMerge(other, direction, mode, on...) }
func (w _IDataTable) NumCols() int { return w.WNumCols() }
func (w _IDataTable) NumRows() int { return w.WNumRows() }
func (w _IDataTable) Replace(oldValue any, newValue any) *DataTable { return w.WReplace(oldValue, newValue) }
func (w _IDataTable) ReplaceInCol(columnIndex string, oldValue any, newValue any, mode ...int) *DataTable { return w.WReplaceInCol(columnIndex, oldValue, newValue, mode...) }
func (w _IDataTable) ReplaceInRow(rowIndex int, oldValue any, newValue any, mode ...int) *DataTable { return w.WReplaceInRow(rowIndex, oldValue, newValue, mode...) }
func (w _IDataTable) ReplaceNaNsAndNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return w.WReplaceNaNsAndNilsInCol(columnIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNaNsAndNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return w.WReplaceNaNsAndNilsInRow(rowIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNaNsAndNilsWith(newValue any) *DataTable { return w.WReplaceNaNsAndNilsWith(newValue) }
func (w _IDataTable) ReplaceNaNsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return w.WReplaceNaNsInCol(columnIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNaNsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return w.WReplaceNaNsInRow(rowIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNaNsWith(newValue any) *DataTable { return w.WReplaceNaNsWith(newValue) }
func (w _IDataTable) ReplaceNilsInCol(columnIndex string, newValue any, mode ...int) *DataTable { return w.WReplaceNilsInCol(columnIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNilsInRow(rowIndex int, newValue any, mode ...int) *DataTable { return w.WReplaceNilsInRow(rowIndex, newValue, mode...) }
func (w _IDataTable) ReplaceNilsWith(newValue any) *DataTable { return w.WReplaceNilsWith(newValue) }
func (w _IDataTable) RowNames() []string { return w.WRowNames() }
func (w _IDataTable) RowNamesToFirstCol() *DataTable { return w.WRowNamesToFirstCol() }
func (w _IDataTable) SetColNameByIndex(columnIndex string, newName string) *DataTable { return w.WSetColNameByIndex(columnIndex, newName) }
func (w _IDataTable) SetColNameByNumber(columnNumber int, newName string) *DataTable { return w.WSetColNameByNumber(columnNumber, newName) }
func (w _IDataTable) SetColNames(colNames []string) *DataTable { return w.WSetColNames(colNames) }
func (w _IDataTable) SetColToRowNames(columnIndex string) *DataTable { return w.WSetColToRowNames(columnIndex) }
func (w _IDataTable) SetHeaders(headers []string) *DataTable { return w.WSetHeaders(headers) }
func (w _IDataTable) SetName(name string) *DataTable { return w.WSetName(name) }
func (w _IDataTable) SetRowNameByIndex(index int, name string) *DataTable { return w.WSetRowNameByIndex(index, name) }
func (w _IDataTable) SetRowNames(rowNames []string) *DataTable { return w.WSetRowNames(rowNames) }
func (w _IDataTable) SetRowToColNames(rowIndex int) *DataTable { return w.WSetRowToColNames(rowIndex) }
func (w _IDataTable) Show() { w.WShow() }
func (w _IDataTable) ShowRange(startEnd ...any) { w.WShowRange(startEnd...) }
func (w _IDataTable) ShowTypes() { w.WShowTypes() }
func (w _IDataTable) ShowTypesRange(startEnd ...any) { w.WShowTypesRange(startEnd...) }
func (w _IDataTable) SimpleRandomSample(sampleSize int) *DataTable { return w.WSimpleRandomSample(sampleSize) }
func (w _IDataTable) Size() (int, int) { return w.WSize() }
func (w _IDataTable) SortBy(configs ...DataTableSortConfig) *DataTable { return w.WSortBy(configs...) }
func (w _IDataTable) Summary() { w.WSummary() }
func (w _IDataTable) SwapColsByIndex(columnIndex1 string, columnIndex2 string) *DataTable { return w.WSwapColsByIndex(columnIndex1, columnIndex2) }
func (w _IDataTable) SwapColsByName(columnName1 string, columnName2 string) *DataTable { return w.WSwapColsByName(columnName1, columnName2) }
func (w _IDataTable) SwapColsByNumber(columnNumber1 int, columnNumber2 int) *DataTable { return w.WSwapColsByNumber(columnNumber1, columnNumber2) }
func (w _IDataTable) SwapRowsByIndex(rowIndex1 int, rowIndex2 int) *DataTable { return w.WSwapRowsByIndex(rowIndex1, rowIndex2) }
func (w _IDataTable) SwapRowsByName(rowName1 string, rowName2 string) *DataTable { return w.WSwapRowsByName(rowName1, rowName2) }
func (w _IDataTable) To2DSlice() [][]any { return w.WTo2DSlice() }
func (w _IDataTable) ToCSV(filePath string, setRowNamesToFirstCol bool, setColNamesToFirstRow bool, includeBOM bool) error { return w.WToCSV(filePath, setRowNamesToFirstCol, setColNamesToFirstRow, includeBOM) }
func (w _IDataTable) ToJSON(filePath string, useColNames bool) error { return w.WToJSON(filePath, useColNames) }
func (w _IDataTable) ToJSON_Bytes(useColNames bool) []byte { return w.WToJSON_Bytes(useColNames) }
func (w _IDataTable) ToJSON_String(useColNames bool) string { return w.WToJSON_String(useColNames) }
func (w _IDataTable) ToMap(useNamesAsKeys ...bool) map[string][]any { return w.WToMap(useNamesAsKeys...) }
func (w _IDataTable) ToSQL(db *sql.DB, tableName string, options ...ToSQLOptions) error { return w.WToSQL(db, tableName, options...) }
func (w _IDataTable) Transpose() *DataTable { return w.WTranspose() }
func (w _IDataTable) UpdateCol(index string, dl *DataList) *DataTable { return w.WUpdateCol(index, dl) }
func (w _IDataTable) UpdateColByNumber(index int, dl *DataList) *DataTable { return w.WUpdateColByNumber(index, dl) }
func (w _IDataTable) UpdateElement(rowIndex int, columnIndex string, value any) *DataTable { return w.WUpdateElement(rowIndex, columnIndex, value) }
func (w _IDataTable) UpdateRow(index int, dl *DataList) *DataTable { return w.WUpdateRow(index, dl) }
