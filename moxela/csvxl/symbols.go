// Package csvxl as scripts import it: CSV files and XLSX workbooks converted into each other without
// tables. Functions declared without a body are natives (moxela/csvxl/symbols.cpp).
package csvxl

// Encoding names. Auto detects the encoding; any other name is used exactly as written.
const (
	Auto = "auto"
	Big5 = "big5"
	UTF8 = "utf-8"
)

// AppendCsvToExcel adds each CSV file as a sheet of an existing workbook and saves it in place.
func AppendCsvToExcel(csvFiles []string, sheetNames []string, excelFile string, csvEncoding ...string) error

// CsvToExcel makes a new workbook with one sheet per CSV file.
func CsvToExcel(csvFiles []string, sheetNames []string, excelFile string, csvEncoding ...string) error

// EachCsvToOneExcel puts every .csv file of a folder into one new workbook.
func EachCsvToOneExcel(dir string, excelFile string, csvEncoding ...string) error

// EachExcelToCsv writes every sheet of every .xlsx file of a folder as <book>_<sheet>.csv.
func EachExcelToCsv(dir string, outputDir string) error

// ExcelToCsv writes the workbook's sheets (all, or those named) as CSV files into outputDir.
func ExcelToCsv(excelFile string, outputDir string, csvNames []string, sheetNamesToExport ...string) error

// ReadCsvToString reads a CSV file in any supported encoding and returns it as UTF-8 CSV text.
func ReadCsvToString(csvFile string, encoding ...string) (string, error)
