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

// YFOptionChainTables holds the tables of one option chain; Underlying is nil without an underlying quote.
type YFOptionChainTables struct {
	Calls      *moxela.DataTable
	Puts       *moxela.DataTable
	Underlying *moxela.DataTable
	Expiration time.Time
}

// YFFinancialStatementTables holds the tables of one financial statement.
type YFFinancialStatementTables struct {
	Values *moxela.DataTable
	Items  *moxela.DataTable
	Meta   *moxela.DataTable
}

type yahooFinance struct{ handle uintptr }

type ticker struct{ handle uintptr }

// YFinance makes a finance object whose tickers share one client and one request spacing.
func YFinance(cfg YFinanceConfig) (*yahooFinance, error)

func yfTicker(y *yahooFinance, symbol string) *ticker
func tkHistory(t *ticker, start int64, hasStart bool, end int64, hasEnd bool, p YFHistoryParams) (*moxela.DataTable, error)
func tkQuote(t *ticker) (*moxela.DataTable, error)
func tkUnsupported(t *ticker, operation string) (*moxela.DataTable, error)
func tkTable(t *ticker, operation string) (*moxela.DataTable, error)
func tkNews(t *ticker, count int, tab string) (*moxela.DataTable, error)
func tkOptionChain(t *ticker, date string) (*moxela.DataTable, *moxela.DataTable, *moxela.DataTable, time.Time, error)
func tkStatement(t *ticker, statement string, period string) (*moxela.DataTable, *moxela.DataTable, *moxela.DataTable, error)

func statementTables(values, items, meta *moxela.DataTable, err error) (*YFFinancialStatementTables, error) {
	if err != nil {
		return nil, err
	}
	return &YFFinancialStatementTables{Values: values, Items: items, Meta: meta}, nil
}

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

// Dividends returns the dividend history.
func (t *ticker) Dividends() (*moxela.DataTable, error) { return tkTable(t, "Dividends") }

// Splits returns the split history.
func (t *ticker) Splits() (*moxela.DataTable, error) { return tkTable(t, "Splits") }

// Actions returns dividends and splits together in one row.
func (t *ticker) Actions() (*moxela.DataTable, error) { return tkTable(t, "Actions") }

// Options returns the option expiration dates, one row per date.
func (t *ticker) Options() (*moxela.DataTable, error) { return tkTable(t, "Options") }

// OptionChain returns the option chain of an expiration date (year-month-day; "" for the nearest).
func (t *ticker) OptionChain(date string) (*YFOptionChainTables, error) {
	calls, puts, underlying, expiration, err := tkOptionChain(t, date)
	if err != nil {
		return nil, err
	}
	return &YFOptionChainTables{Calls: calls, Puts: puts, Underlying: underlying, Expiration: expiration}, nil
}

// IncomeStatement returns the income statement of the period.
func (t *ticker) IncomeStatement(period YFPeriod) (*YFFinancialStatementTables, error) {
	return statementTables(tkStatement(t, "IncomeStatement", string(period)))
}

// BalanceSheet returns the balance sheet of the period.
func (t *ticker) BalanceSheet(period YFPeriod) (*YFFinancialStatementTables, error) {
	return statementTables(tkStatement(t, "BalanceSheet", string(period)))
}

// CashFlow returns the cash-flow statement of the period.
func (t *ticker) CashFlow(period YFPeriod) (*YFFinancialStatementTables, error) {
	return statementTables(tkStatement(t, "CashFlow", string(period)))
}

// Info returns the company profile and key statistics.
func (t *ticker) Info() (*moxela.DataTable, error) { return tkTable(t, "Info") }

// Calendar returns the coming earnings and dividend dates with estimates.
func (t *ticker) Calendar() (*moxela.DataTable, error) { return tkTable(t, "Calendar") }

// MajorHolders returns the holder percentages.
func (t *ticker) MajorHolders() (*moxela.DataTable, error) { return tkTable(t, "MajorHolders") }

// InstitutionalHolders returns the institutional holders.
func (t *ticker) InstitutionalHolders() (*moxela.DataTable, error) { return tkTable(t, "InstitutionalHolders") }

// MutualFundHolders returns the mutual-fund holders.
func (t *ticker) MutualFundHolders() (*moxela.DataTable, error) { return tkTable(t, "MutualFundHolders") }

// InsiderTransactions returns the insider transactions.
func (t *ticker) InsiderTransactions() (*moxela.DataTable, error) { return tkTable(t, "InsiderTransactions") }

// FastInfo returns a compact price summary.
func (t *ticker) FastInfo() (*moxela.DataTable, error) { return tkTable(t, "FastInfo") }

// EarningsEstimate returns the earnings estimates by period.
func (t *ticker) EarningsEstimate() (*moxela.DataTable, error) { return tkTable(t, "EarningsEstimate") }

// EarningsHistory returns reported against estimated earnings by quarter.
func (t *ticker) EarningsHistory() (*moxela.DataTable, error) { return tkTable(t, "EarningsHistory") }

// EPSTrend returns the trend of the earnings-per-share estimate.
func (t *ticker) EPSTrend() (*moxela.DataTable, error) { return tkTable(t, "EPSTrend") }

// EPSRevisions returns the revisions of the earnings-per-share estimate.
func (t *ticker) EPSRevisions() (*moxela.DataTable, error) { return tkTable(t, "EPSRevisions") }

// Recommendations returns the analysts' recommendation trend.
func (t *ticker) Recommendations() (*moxela.DataTable, error) { return tkTable(t, "Recommendations") }

// AnalystPriceTargets returns the analysts' price targets.
func (t *ticker) AnalystPriceTargets() (*moxela.DataTable, error) { return tkTable(t, "AnalystPriceTargets") }

// RevenueEstimate returns the revenue estimates by period.
func (t *ticker) RevenueEstimate() (*moxela.DataTable, error) { return tkTable(t, "RevenueEstimate") }

// GrowthEstimates returns the growth estimates by period.
func (t *ticker) GrowthEstimates() (*moxela.DataTable, error) { return tkTable(t, "GrowthEstimates") }

// News returns up to count news articles of the tab.
func (t *ticker) News(count int, tab string) (*moxela.DataTable, error) { return tkNews(t, count, tab) }

// Earnings is not offered by the client.
func (t *ticker) Earnings() (*moxela.DataTable, error) { return tkUnsupported(t, "Earnings") }

// Sustainability is not offered by the client.
func (t *ticker) Sustainability() (*moxela.DataTable, error) { return tkUnsupported(t, "Sustainability") }

// FundsData is not offered by the client.
func (t *ticker) FundsData() (*moxela.DataTable, error) { return tkUnsupported(t, "FundsData") }

// TopHoldings is not offered by the client.
func (t *ticker) TopHoldings() (*moxela.DataTable, error) { return tkUnsupported(t, "TopHoldings") }

// GoogleMapsStoreData is one store found by Search.
type GoogleMapsStoreData struct {
	ID   string
	Name string
}

// GoogleMapsStoreReview is one review of a store.
type GoogleMapsStoreReview struct {
	Reviewer      string `json:"reviewer"`
	ReviewerID    string `json:"reviewer_id"`
	ReviewerState string `json:"reviewer_state"`
	ReviewerLevel int    `json:"reviewer_level"`
	ReviewTime    string `json:"review_time"`
	ReviewDate    string `json:"review_date"`
	Content       string `json:"content"`
	Rating        int    `json:"rating"`
}

// GoogleMapsStoreReviews are reviews in the order fetched.
type GoogleMapsStoreReviews []GoogleMapsStoreReview

// GoogleMapsStoreReviewSortBy orders the reviews that GetReviews fetches.
type GoogleMapsStoreReviewSortBy uint8

const (
	SortByRelevance     GoogleMapsStoreReviewSortBy = 1
	SortByNewest        GoogleMapsStoreReviewSortBy = 2
	SortByHighestRating GoogleMapsStoreReviewSortBy = 3
	SortByLowestRating  GoogleMapsStoreReviewSortBy = 4
)

// GoogleMapsStoreReviewsFetchingOptions sets the order and the longest pause between pages.
type GoogleMapsStoreReviewsFetchingOptions struct {
	SortBy                          GoogleMapsStoreReviewSortBy
	MaxWaitingInterval_Milliseconds uint64
}

type googleMapsStoreCrawler struct{ handle uintptr }

// GoogleMapsStores downloads the crawler's configuration and returns the crawler, or nil.
func GoogleMapsStores() *googleMapsStoreCrawler

func crawlerSearch(c *googleMapsStoreCrawler, storeName string) []string
func crawlerReviews(c *googleMapsStoreCrawler, storeID string, pages int, options []uint64) ([]string, []int, bool)
func reviewsTable(texts []string, numbers []int) *moxela.DataTable

// Search finds stores by name.
func (c *googleMapsStoreCrawler) Search(storeName string) []GoogleMapsStoreData {
	found := crawlerSearch(c, storeName)
	var stores []GoogleMapsStoreData
	for i := 0; i+1 < len(found); i += 2 {
		stores = append(stores, GoogleMapsStoreData{ID: found[i], Name: found[i+1]})
	}
	return stores
}

// GetReviews downloads the store's reviews, page by page (0 pages: all of them).
func (c *googleMapsStoreCrawler) GetReviews(storeID string, pages int, options ...GoogleMapsStoreReviewsFetchingOptions) GoogleMapsStoreReviews {
	var flat []uint64
	for _, o := range options {
		flat = append(flat, uint64(o.SortBy), o.MaxWaitingInterval_Milliseconds)
	}
	texts, numbers, ok := crawlerReviews(c, storeID, pages, flat)
	if !ok {
		return nil
	}
	reviews := GoogleMapsStoreReviews{}
	for i := 0; i < len(numbers)/2; i++ {
		t := texts[6*i : 6*i+6]
		reviews = append(reviews, GoogleMapsStoreReview{Reviewer: t[0], ReviewerID: t[1], ReviewerState: t[2],
			ReviewerLevel: numbers[2*i], ReviewTime: t[3], ReviewDate: t[4], Content: t[5], Rating: numbers[2*i+1]})
	}
	return reviews
}

// ToDataTable makes a table with one row per review.
func (r GoogleMapsStoreReviews) ToDataTable() *moxela.DataTable {
	texts := make([]string, 0, 6*len(r))
	numbers := make([]int, 0, 2*len(r))
	for _, v := range r {
		texts = append(texts, v.Reviewer, v.ReviewerID, v.ReviewerState, v.ReviewTime, v.ReviewDate, v.Content)
		numbers = append(numbers, v.ReviewerLevel, v.Rating)
	}
	return reviewsTable(texts, numbers)
}
