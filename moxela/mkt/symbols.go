// Package mkt as scripts import it: RFM scores and the customer activity index over
// transaction tables. Functions declared without a body are natives (moxela/mkt/symbols.cpp).
package mkt

import "github.com/brimvale-works/moxela"

// TimeScale is the calendar unit of recency, trading periods and intervals; any other
// text (the empty one included) counts as daily.
type TimeScale string

const (
	TimeScaleHourly  TimeScale = "hourly"
	TimeScaleDaily   TimeScale = "daily"
	TimeScaleWeekly  TimeScale = "weekly"
	TimeScaleMonthly TimeScale = "monthly"
	TimeScaleYearly  TimeScale = "yearly"
)

// RFMConfig names the columns by letters, or by name when the letters are empty.
type RFMConfig struct {
	CustomerIDColIndex string
	CustomerIDColName  string
	TradingDayColIndex string
	TradingDayColName  string
	AmountColIndex     string
	AmountColName      string
	NumGroups          uint
	DateFormat         string
	TimeScale          TimeScale
}

// CAIConfig names the columns by letters, or by name when the letters are empty.
type CAIConfig struct {
	CustomerIDColIndex string
	CustomerIDColName  string
	TradingDayColIndex string
	TradingDayColName  string
	DateFormat         string
	TimeScale          TimeScale
}

func rfm(dt moxela.IDataTable, config RFMConfig) *moxela.DataTable
func customerActivityIndex(dt moxela.IDataTable, config CAIConfig) *moxela.DataTable

// RFM scores every customer on recency, frequency and monetary value.
func RFM(dt moxela.IDataTable, config RFMConfig) moxela.IDataTable {
	if t := rfm(dt, config); t != nil {
		return t
	}
	return nil
}

// CustomerActivityIndex compares each customer's mean purchase interval with a mean
// that weights later intervals more.
func CustomerActivityIndex(dt moxela.IDataTable, config CAIConfig) moxela.IDataTable {
	if t := customerActivityIndex(dt, config); t != nil {
		return t
	}
	return nil
}

// CAI holds CustomerActivityIndex; it is the library's one variable, so what a script
// assigns to it stays for later runs.
var CAI func(dt moxela.IDataTable, config CAIConfig) moxela.IDataTable
