// Package datafetch as scripts import it: finance data as tables. Functions declared without a body are
// natives (moxela/datafetch/symbols.cpp); the finance object and its tickers are library objects held
// through pointers.
package datafetch

import (
	"time"

	"github.com/brimvale-works/moxela"
)

// YFinanceConfig configures a finance object; fields left at zero take their defaults.
type YFinanceConfig struct {
	Timeout      time.Duration
	Interval     time.Duration
	UserAgent    string
	Retries      int
	RetryBackoff time.Duration
	Concurrency  int
}

// YFHistoryParams selects a price history: a period or a start and end, and the bar interval.
type YFHistoryParams struct {
	Period     string
	Interval   string
	Start      *time.Time
	End        *time.Time
	PrePost    bool
	AutoAdjust bool
	Actions    bool
	Repair     bool
	KeepNA     bool
}

// YFPeriod names the frequency of a financial statement.
type YFPeriod string

const (
	YFPeriodAnnual    YFPeriod = "annual"
	YFPeriodQuarterly YFPeriod = "quarterly"
	YFPeriodYearly    YFPeriod = "yearly"
)

// The failures that can be told apart; returned errors are these values or wrap them.
var ErrInvalidSymbol error
var ErrRateLimited error
var ErrTimeout error

type yahooFinance struct{ handle uintptr }

type ticker struct{ handle uintptr }

// YFinance makes a finance object whose tickers share one client and one request spacing.
func YFinance(cfg YFinanceConfig) (*yahooFinance, error)

func yfTicker(y *yahooFinance, symbol string) *ticker
func tkHistory(t *ticker, start int64, hasStart bool, end int64, hasEnd bool, p YFHistoryParams) (*moxela.DataTable, error)
func tkQuote(t *ticker) (*moxela.DataTable, error)
func tkUnsupported(t *ticker, operation string) (*moxela.DataTable, error)

// Ticker binds a symbol to the finance object.
func (y *yahooFinance) Ticker(symbol string) *ticker { return yfTicker(y, symbol) }

// History returns the price bars of the symbol.
func (t *ticker) History(p YFHistoryParams) (*moxela.DataTable, error) {
	var start, end int64
	if p.Start != nil {
		start = p.Start.Unix()
	}
	if p.End != nil {
		end = p.End.Unix()
	}
	return tkHistory(t, start, p.Start != nil, end, p.End != nil, p)
}

// Quote returns the current quote of the symbol.
func (t *ticker) Quote() (*moxela.DataTable, error) { return tkQuote(t) }

// Earnings is not offered by the client.
func (t *ticker) Earnings() (*moxela.DataTable, error) { return tkUnsupported(t, "Earnings") }

// Sustainability is not offered by the client.
func (t *ticker) Sustainability() (*moxela.DataTable, error) { return tkUnsupported(t, "Sustainability") }

// FundsData is not offered by the client.
func (t *ticker) FundsData() (*moxela.DataTable, error) { return tkUnsupported(t, "FundsData") }

// TopHoldings is not offered by the client.
func (t *ticker) TopHoldings() (*moxela.DataTable, error) { return tkUnsupported(t, "TopHoldings") }
