package main

import (
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"net"
	"net/netip"
	"sort"
)

func ips() {
	for _, s := range []string{"192.168.1.10", "::1", "2001:db8::68", "::ffff:10.0.0.1", "fe80::1", "224.0.0.1", "10.1.2.3", "8.8.8.8", "0.0.0.0", "300.1.1.1", "1:2:3:4:5:6:7:8:9", ""} {
		ip := net.ParseIP(s)
		fmt.Printf("%q -> %v len=%d v4=%v loop=%v private=%v multicast=%v linklocal=%v global=%v unspec=%v mask=%v\n",
			s, ip, len(ip), ip.To4() != nil, ip.IsLoopback(), ip.IsPrivate(), ip.IsMulticast(), ip.IsLinkLocalUnicast(), ip.IsGlobalUnicast(), ip.IsUnspecified(), ip.DefaultMask())
	}
	ip, ipnet, err := net.ParseCIDR("192.168.100.14/22")
	fmt.Println(ip, ipnet, err, ipnet.Contains(net.ParseIP("192.168.103.255")), ipnet.Contains(net.ParseIP("192.168.104.0")), ipnet.Network())
	ones, bits := ipnet.Mask.Size()
	fmt.Println(ones, bits, ipnet.Mask, ipnet.Mask.String())
	ip, ipnet, err = net.ParseCIDR("2001:db8:a0b:12f0::1/55")
	fmt.Println(ip, ipnet, err)
	_, _, err = net.ParseCIDR("10.0.0.0/33")
	fmt.Println(err)
	var pe *net.ParseError
	fmt.Println(errors.As(err, &pe), pe.Type, pe.Text)
	fmt.Println(net.CIDRMask(20, 32), net.IPv4Mask(255, 255, 0, 0), net.CIDRMask(64, 128), net.CIDRMask(40, 32) == nil)
	fmt.Println(net.ParseIP("10.20.30.40").Mask(net.CIDRMask(16, 32)), net.IPv4(1, 2, 3, 4).Equal(net.ParseIP("::ffff:1.2.3.4")))
	m := &net.IPNet{IP: net.IP{10, 0, 0, 0}, Mask: net.IPMask{255, 0, 255, 0}}
	fmt.Println(m)
	b, _ := json.Marshal(map[string]net.IP{"a": net.ParseIP("1.2.3.4"), "b": net.ParseIP("::2")})
	fmt.Println(string(b))
	var bad net.IP
	fmt.Println(bad.UnmarshalText([]byte("nope")))
	hw, err := net.ParseMAC("00:1A:2b:3c:4D:5e")
	fmt.Println(hw, err)
	hw, err = net.ParseMAC("0000.5e00.5301")
	fmt.Println(hw, err)
	_, err = net.ParseMAC("01:23:45")
	fmt.Println(err)
	fmt.Println(net.FlagUp|net.FlagLoopback|net.FlagMulticast, net.Flags(0))
	fmt.Println(net.IPv4bcast, net.IPv4allsys, net.IPv4allrouter, net.IPv6linklocalallnodes, net.IPv6interfacelocalallnodes, net.IPv6linklocalallrouters)
}

func addrs() {
	a, err := net.ResolveTCPAddr("tcp", "127.0.0.1:http")
	fmt.Println(a, err)
	a, err = net.ResolveTCPAddr("tcp6", "[::1]:8080")
	fmt.Println(a, err, a.AddrPort())
	_, err = net.ResolveTCPAddr("tcp", "1.2.3.4:nosuchservice")
	fmt.Println(err)
	_, err = net.ResolveTCPAddr("tcp4", "[::1]:80")
	fmt.Println(err)
	_, err = net.ResolveTCPAddr("ip", "1.2.3.4:5")
	fmt.Println(err)
	ia, err := net.ResolveIPAddr("ip", "10.0.0.1")
	fmt.Println(ia, err, ia.Network())
	ua, err := net.ResolveUnixAddr("unixgram", "/tmp/x.sock")
	fmt.Println(ua, err, ua.Network())
	_, err = net.ResolveUnixAddr("tcp", "/tmp/x.sock")
	fmt.Println(err)
	ap := netip.MustParseAddrPort("192.0.2.1:443")
	fmt.Println(net.TCPAddrFromAddrPort(ap), net.UDPAddrFromAddrPort(ap))
	for _, svc := range []string{"http", "https", "ssh", "80", "65536", "-1"} {
		p, err := net.LookupPort("tcp", svc)
		fmt.Println(svc, p, err)
	}
	_, err = net.LookupPort("tcp", "no-such-service")
	fmt.Println(err)
	_, err = net.LookupPort("sctp", "http")
	fmt.Println(err)
}

func lookups() {
	hosts, err := net.LookupHost("localhost")
	sort.Strings(hosts)
	fmt.Println(len(hosts) > 0, err, hosts[len(hosts)-1] == "127.0.0.1")
	ips, err := net.LookupIP("127.0.0.1")
	fmt.Println(ips, err)
	ips, err = net.DefaultResolver.LookupIP(context.Background(), "ip4", "localhost")
	fmt.Println(ips, err)
	addrs, err := net.DefaultResolver.LookupNetIP(context.Background(), "ip4", "localhost")
	fmt.Println(addrs, err)
	h, err := net.LookupHost("::1")
	fmt.Println(h, err)
	_, err = net.LookupHost("no-such-host.invalid")
	var de *net.DNSError
	fmt.Println(errors.As(err, &de), de.Name, de.IsNotFound)
}

func interfaces() {
	ifs, err := net.Interfaces()
	fmt.Println(err)
	for _, ifi := range ifs {
		if ifi.Flags&net.FlagLoopback == 0 {
			continue
		}
		fmt.Println(ifi.Name, ifi.Flags&net.FlagUp != 0, ifi.MTU > 0, len(ifi.HardwareAddr))
		byName, err := net.InterfaceByName(ifi.Name)
		fmt.Println(byName.Index == ifi.Index, err)
		byIndex, err := net.InterfaceByIndex(ifi.Index)
		fmt.Println(byIndex.Name == ifi.Name, err)
		as, err := ifi.Addrs()
		found := false
		for _, a := range as {
			if n, ok := a.(*net.IPNet); ok && n.IP.Equal(net.IPv4(127, 0, 0, 1)) {
				found = true
				fmt.Println(n, a.Network())
			}
		}
		fmt.Println(found, err)
	}
	all, err := net.InterfaceAddrs()
	fmt.Println(len(all) > 0, err)
	_, err = net.InterfaceByName("no-such-if0")
	fmt.Println(err)
	_, err = net.InterfaceByIndex(-1)
	fmt.Println(err)
}

func main() {
	ips()
	addrs()
	lookups()
	interfaces()
}
