// The mkt package as scripts call it: RFM scores, the customer activity index
// (also through the CAI variable) and the time-scale constants.
package main

import (
	"fmt"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/mkt"
)

func main() {
	moxela.Config.SetUseColoredOutput(false)
	customers := moxela.NewDataList("A", "B", "C", "A", "C", "A", "B", "B").SetName("customer")
	dates := moxela.NewDataList("2024-01-01", "2024-01-01", "2024-01-05", "2024-01-03", "2024-01-06", "2024-01-07",
		"2024-01-11", "2024-01-21").SetName("date")
	amounts := moxela.NewDataList(10, 20, 5, 10, 5, 10, 20, "20").SetName("amount")
	table := moxela.NewDataTable(customers, dates, amounts)

	cai := mkt.CustomerActivityIndex(table, mkt.CAIConfig{CustomerIDColName: "customer", TradingDayColName: "date"})
	fmt.Println(cai.(*moxela.DataTable).ColNames())
	for _, row := range cai.(*moxela.DataTable).To2DSlice() {
		fmt.Printf("%v %.4f %.4f %.4f\n", row[0], row[1], row[2], row[3])
	}
	monthly := mkt.CAI(table, mkt.CAIConfig{CustomerIDColIndex: "A", TradingDayColIndex: "B", TimeScale: mkt.TimeScaleMonthly})
	fmt.Println("monthly rows:", monthly.(*moxela.DataTable).To2DSlice())

	rfm := mkt.RFM(table, mkt.RFMConfig{CustomerIDColIndex: "A", TradingDayColIndex: "B", AmountColIndex: "C",
		NumGroups: 2, TimeScale: mkt.TimeScaleWeekly})
	t := rfm.(*moxela.DataTable)
	fmt.Println(t.ColNames())
	for _, row := range t.To2DSlice() {
		fmt.Println(row[0], "F", row[2], "M", row[3])
	}
	fmt.Println("refused:", mkt.RFM(table, mkt.RFMConfig{CustomerIDColIndex: "A", TradingDayColIndex: "B",
		AmountColIndex: "C", NumGroups: 1}) == nil, mkt.CustomerActivityIndex(table, mkt.CAIConfig{}) == nil)
	// CAI is a variable: a script may wrap it, and put it back.
	original := mkt.CAI
	mkt.CAI = func(dt moxela.IDataTable, config mkt.CAIConfig) moxela.IDataTable {
		fmt.Println("wrapped call")
		return original(dt, config)
	}
	fmt.Printf("%T %v\n", mkt.CAI, mkt.CAI(table, mkt.CAIConfig{}) == nil)
	mkt.CAI = original
	fmt.Println(mkt.TimeScaleHourly, mkt.TimeScaleDaily, mkt.TimeScaleWeekly, mkt.TimeScaleMonthly, mkt.TimeScaleYearly)
}
