// Store search and reviews from scripts, against the loopback stand-in of the store pages.
package main

import (
	"fmt"
	"sort"

	"github.com/brimvale-works/moxela/datafetch"
)

func main() {
	c := datafetch.GoogleMapsStores()
	stores := c.Search("A&B 咖啡")
	sort.Slice(stores, func(i, j int) bool { return stores[i].ID < stores[j].ID })
	for _, s := range stores {
		fmt.Printf("%s %q\n", s.ID, s.Name)
	}
	reviews := c.GetReviews("S1", 1, datafetch.GoogleMapsStoreReviewsFetchingOptions{SortBy: datafetch.SortByNewest, MaxWaitingInterval_Milliseconds: 2000})
	fmt.Println(len(reviews), reviews[0].Reviewer, reviews[0].ReviewDate, reviews[0].Rating, reviews[0].ReviewerLevel)
	dt := reviews.ToDataTable()
	fmt.Println(dt.NumRows(), dt.NumCols(), dt.GetElementByNumberIndex(0, dt.GetColNumberByName("Content")))
	// The second page fails: no reviews at all. The pause before it is exactly the lower bound.
	shortest := datafetch.GoogleMapsStoreReviewsFetchingOptions{SortBy: datafetch.SortByRelevance, MaxWaitingInterval_Milliseconds: 1000}
	fmt.Println(c.GetReviews("S429", 0, shortest) == nil, c.GetReviews("S1", -1) == nil)

	var none = c
	none = nil
	fmt.Println(len(none.Search("x")), none.GetReviews("S1", 1) == nil)
	fmt.Println(datafetch.SortByRelevance, datafetch.SortByHighestRating, datafetch.SortByLowestRating)
}
