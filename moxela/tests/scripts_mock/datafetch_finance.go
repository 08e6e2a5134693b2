// Finance data from scripts, against the loopback stand-in of the quote service.
package main

import (
	"errors"
	"fmt"
	"time"

	"github.com/brimvale-works/moxela/datafetch"
)

func main() {
	_, err := datafetch.YFinance(datafetch.YFinanceConfig{Interval: -time.Second, Retries: -1})
	fmt.Println(err)

	yf, err := datafetch.YFinance(datafetch.YFinanceConfig{Retries: 1, RetryBackoff: time.Millisecond})
	fmt.Println(err)
	t := yf.Ticker("aapl")
	h, err := t.History(datafetch.YFHistoryParams{Period: "5d"})
	fmt.Println(err, h.GetName(), h.NumRows())
	fmt.Println(h.GetElementByNumberIndex(0, h.GetColNumberByName("date")))
	fmt.Println(h.GetElementByNumberIndex(1, h.GetColNumberByName("dividends")))
	start := time.Date(2024, 1, 1, 0, 0, 0, 0, time.UTC)
	h, err = t.History(datafetch.YFHistoryParams{Start: &start, Interval: "1d"})
	fmt.Println(err, h.NumRows())

	q, err := yf.Ticker("brk-b").Quote()
	fmt.Println(err, q.GetName())
	fmt.Println(q.GetElementByNumberIndex(0, q.GetColNumberByName("regularMarketTime")))
	fmt.Println(q.GetElementByNumberIndex(0, q.GetColNumberByName("marketState")))

	_, err = yf.Ticker("RATE").History(datafetch.YFHistoryParams{})
	fmt.Println(err, errors.Is(err, datafetch.ErrRateLimited), errors.Is(err, datafetch.ErrTimeout))
	_, err = yf.Ticker("NONE").Quote()
	fmt.Println(err, err == datafetch.ErrInvalidSymbol)
	_, err = yf.Ticker("").Quote()
	fmt.Println(err)
	_, err = yf.Ticker("MSFT").Sustainability()
	fmt.Println(err)
	chain, err := yf.Ticker("aapl").OptionChain("")
	fmt.Println(err, chain.Calls.GetName(), chain.Underlying != nil, chain.Expiration.Format("2006-01-02"))
	fmt.Println(chain.Calls.GetElementByNumberIndex(0, chain.Calls.GetColNumberByName("expiration")).(time.Time).UTC())
	st, err := yf.Ticker("aapl").IncomeStatement(datafetch.YFPeriodAnnual)
	fmt.Println(err, st.Values.GetName(), st.Values.NumCols(), st.Items.NumRows(), st.Meta.NumRows())
	div, err := yf.Ticker("SPLIT").Dividends()
	fmt.Println(err, div.GetName(), div.NumRows())
	info, err := yf.Ticker("aapl").Info()
	fmt.Println(err, info.GetName(), info.GetElementByNumberIndex(0, info.GetColNumberByName("sector")))
	news, err := yf.Ticker("aapl").News(3, "news")
	fmt.Println(err, news.GetName(), news.NumRows())
	fmt.Println(datafetch.YFPeriodAnnual, datafetch.YFPeriodQuarterly, datafetch.YFPeriodYearly)
}
