package main

import (
	"fmt"
	"net/netip"
	"sort"
)

func main() {
	for _, s := range []string{"192.0.2.1", "2001:db8::1", "::ffff:1.2.3.4", "fe80::1%eth0", "1.2.3", "::1", "0.0.0.0"} {
		a, err := netip.ParseAddr(s)
		fmt.Println(s, "->", a, err, a.Is4(), a.Is6(), a.Is4In6(), a.IsLoopback(), a.IsPrivate(), a.BitLen(), a.Zone())
	}
	a := netip.MustParseAddr("10.0.0.255")
	fmt.Println(a.Next(), a.Prev(), a.As4(), a.AsSlice(), a.Unmap(), a.IsValid(), netip.Addr{}.IsValid())
	p, err := netip.ParsePrefix("10.1.0.0/16")
	fmt.Println(p, err, p.Bits(), p.Addr(), p.Contains(netip.MustParseAddr("10.1.200.3")), p.Contains(a), p.Masked(), p.IsSingleIP())
	p2, _ := netip.MustParseAddr("2001:db8::1234").Prefix(48)
	fmt.Println(p2, p.Overlaps(netip.MustParsePrefix("10.0.0.0/8")))
	_, err = netip.ParsePrefix("10.0.0.0/40")
	fmt.Println(err)
	ap, err := netip.ParseAddrPort("[::1]:8080")
	fmt.Println(ap, err, ap.Addr(), ap.Port(), ap.IsValid())
	_, err = netip.ParseAddrPort("1.2.3.4")
	fmt.Println(err)
	addrs := []netip.Addr{netip.MustParseAddr("10.0.0.2"), netip.MustParseAddr("::1"), netip.MustParseAddr("10.0.0.1")}
	sort.Slice(addrs, func(i, j int) bool { return addrs[i].Less(addrs[j]) })
	fmt.Println(addrs, addrs[0].Compare(addrs[1]))
	b, _ := netip.MustParseAddr("1.2.3.4").MarshalText()
	var back netip.Addr
	fmt.Println(string(b), back.UnmarshalText([]byte("fe80::2%lo")), back, back.WithZone(""))
	fmt.Println(netip.AddrFrom4([4]byte{127, 0, 0, 1}) == netip.MustParseAddr("127.0.0.1"), netip.IPv6Unspecified(), netip.IPv6LinkLocalAllNodes())
	z1 := netip.MustParseAddr("fe80::1%eth0")
	z2 := netip.MustParseAddr("fe80::1%eth0")
	fmt.Println(z1 == z2, z1 == z1.WithZone("eth1"), z1.StringExpanded())
	bin, _ := ap.MarshalBinary()
	fmt.Println(len(bin))
}
