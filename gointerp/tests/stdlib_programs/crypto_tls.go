// TLS between a client and a server of this program over loopback, with a test CA made
// at run time; and https requests of net/http's client to that server.
package main

import (
	"bufio"
	"crypto"
	"crypto/ecdsa"
	"crypto/ed25519"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/rsa"
	"crypto/tls"
	"crypto/x509"
	"crypto/x509/pkix"
	"errors"
	"fmt"
	"io"
	"math/big"
	"net"
	"net/http"
	neturl "net/url"
	"strings"
	"time"
)

var serial int64

// issue makes a certificate for pub signed by the parent's key (self-signed when parent is nil).
func issue(tmpl *x509.Certificate, parent *x509.Certificate, pub crypto.PublicKey, signer crypto.Signer) *x509.Certificate {
	serial++
	tmpl.SerialNumber = big.NewInt(serial)
	if tmpl.NotBefore.IsZero() {
		tmpl.NotBefore = time.Now().Add(-time.Hour)
		tmpl.NotAfter = time.Now().Add(time.Hour)
	}
	if parent == nil {
		parent = tmpl
	}
	der, err := x509.CreateCertificate(rand.Reader, tmpl, parent, pub, signer)
	if err != nil {
		panic(err)
	}
	c, err := x509.ParseCertificate(der)
	if err != nil {
		panic(err)
	}
	return c
}

func leafTemplate(name string) *x509.Certificate {
	return &x509.Certificate{Subject: pkix.Name{CommonName: name}, DNSNames: []string{name}, IPAddresses: []net.IP{net.IPv4(127, 0, 0, 1)},
		ExtKeyUsage: []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth, x509.ExtKeyUsageClientAuth}, KeyUsage: x509.KeyUsageDigitalSignature | x509.KeyUsageKeyEncipherment}
}

// serve answers each connection: an HTTP request gets a small response, anything else an echo.
func serve(ln net.Listener) {
	for {
		c, err := ln.Accept()
		if err != nil {
			return
		}
		go func() {
			defer c.Close()
			r := bufio.NewReader(c)
			line, err := r.ReadString('\n')
			if err != nil {
				return
			}
			if strings.HasPrefix(line, "GET ") {
				for {
					h, err := r.ReadString('\n')
					if err != nil || h == "\r\n" {
						break
					}
				}
				body := "hello over " + versionName(c.(*tls.Conn).ConnectionState().Version)
				fmt.Fprintf(c, "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s", len(body), body)
				return
			}
			peer := "anonymous"
			if st := c.(*tls.Conn).ConnectionState(); len(st.PeerCertificates) > 0 {
				peer = st.PeerCertificates[0].Subject.CommonName
			}
			fmt.Fprintf(c, "echo to %s: %s", peer, line)
		}()
	}
}

func main() {
	caKey, _ := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	ca := issue(&x509.Certificate{Subject: pkix.Name{CommonName: "Test CA", Organization: []string{"Brimvale tests"}}, IsCA: true,
		BasicConstraintsValid: true, KeyUsage: x509.KeyUsageCertSign}, nil, &caKey.PublicKey, caKey)
	roots := x509.NewCertPool()
	roots.AddCert(ca)

	ecKey, _ := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	ecLeaf := issue(leafTemplate("localhost"), ca, &ecKey.PublicKey, caKey)
	rsaKey, _ := rsa.GenerateKey(rand.Reader, 1024)
	rsaLeaf := issue(leafTemplate("localhost"), ca, &rsaKey.PublicKey, caKey)
	edPub, edKey, _ := ed25519.GenerateKey(rand.Reader)
	edLeaf := issue(leafTemplate("localhost"), ca, edPub, caKey)
	old := leafTemplate("localhost")
	old.NotBefore, old.NotAfter = time.Now().Add(-48*time.Hour), time.Now().Add(-24*time.Hour)
	expired := issue(old, ca, &ecKey.PublicKey, caKey)

	certOf := func(leaf *x509.Certificate, key crypto.PrivateKey) tls.Certificate {
		return tls.Certificate{Certificate: [][]byte{leaf.Raw}, PrivateKey: key}
	}
	listen := func(cfg *tls.Config) string {
		ln, err := tls.Listen("tcp", "127.0.0.1:0", cfg)
		if err != nil {
			panic(err)
		}
		go serve(ln)
		return ln.Addr().String()
	}
	ecAddr := listen(&tls.Config{Certificates: []tls.Certificate{certOf(ecLeaf, ecKey)}, NextProtos: []string{"echo/1"}})
	rsaAddr := listen(&tls.Config{Certificates: []tls.Certificate{certOf(rsaLeaf, rsaKey)}})
	edAddr := listen(&tls.Config{Certificates: []tls.Certificate{certOf(edLeaf, edKey)}})
	oldAddr := listen(&tls.Config{Certificates: []tls.Certificate{certOf(expired, ecKey)}})
	clientCA := listen(&tls.Config{Certificates: []tls.Certificate{certOf(ecLeaf, ecKey)}, ClientAuth: tls.RequireAndVerifyClientCert, ClientCAs: roots})

	talk := func(name, addr string, cfg *tls.Config) {
		conn, err := tls.Dial("tcp", addr, cfg)
		if err != nil {
			var unknown x509.UnknownAuthorityError
			var host x509.HostnameError
			var invalid x509.CertificateInvalidError
			if !errors.As(err, &invalid) {
				fmt.Printf("%s: %v\n", name, err)
			}
			switch {
			case errors.As(err, &unknown):
				fmt.Println("  unknown authority:", unknown.Cert.Subject.CommonName)
			case errors.As(err, &host):
				fmt.Println("  hostname:", host.Host)
			case errors.As(err, &invalid):
				fmt.Printf("%s: invalid certificate, expired: %v\n", name, invalid.Reason == x509.Expired)
			}
			return
		}
		defer conn.Close()
		fmt.Fprintf(conn, "ping\n")
		reply, err := io.ReadAll(conn)
		st := conn.ConnectionState()
		fmt.Printf("%s: %q %v %s %s complete=%v server=%q alpn=%q peer=%s chains=%d\n", name, reply, err, versionName(st.Version),
			tls.CipherSuiteName(st.CipherSuite), st.HandshakeComplete, st.ServerName, st.NegotiatedProtocol,
			st.PeerCertificates[0].Subject.CommonName, len(st.VerifiedChains))
	}
	talk("verified", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", NextProtos: []string{"echo/1", "other"}})
	talk("by address", ecAddr, &tls.Config{RootCAs: roots})
	talk("tls 1.2", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12})
	talk("chacha", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12,
		CipherSuites: []uint16{tls.TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256}})
	talk("aes-256", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12,
		CipherSuites: []uint16{tls.TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384}, CurvePreferences: []tls.CurveID{tls.CurveP384}})
	talk("cbc", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12,
		CipherSuites: []uint16{tls.TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA}, CurvePreferences: []tls.CurveID{tls.CurveP521}})
	talk("rsa", rsaAddr, &tls.Config{RootCAs: roots, ServerName: "localhost"})
	talk("rsa tls 1.2", rsaAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12})
	talk("rsa key exchange", rsaAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS12,
		CipherSuites: []uint16{tls.TLS_RSA_WITH_AES_128_GCM_SHA256}})
	talk("ed25519", edAddr, &tls.Config{RootCAs: roots, ServerName: "localhost"})
	talk("no roots", ecAddr, &tls.Config{ServerName: "localhost"})
	talk("wrong name", ecAddr, &tls.Config{RootCAs: roots, ServerName: "example.com"})
	talk("expired", oldAddr, &tls.Config{RootCAs: roots, ServerName: "localhost"})
	talk("skip verify", ecAddr, &tls.Config{InsecureSkipVerify: true})
	talk("no client cert", clientCA, &tls.Config{RootCAs: roots, ServerName: "localhost"})
	talk("client cert", clientCA, &tls.Config{RootCAs: roots, ServerName: "localhost", Certificates: []tls.Certificate{certOf(rsaLeaf, rsaKey)}})
	talk("version floor", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", MaxVersion: tls.VersionTLS11})
	talk("callback", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost",
		VerifyPeerCertificate: func(raw [][]byte, chains [][]*x509.Certificate) error {
			return fmt.Errorf("refused by the script: %d certificates, %d chains", len(raw), len(chains))
		}})

	// Sessions resume from the client's cache, in TLS 1.3 and in TLS 1.2.
	cache := tls.NewLRUClientSessionCache(4)
	for _, v := range []uint16{tls.VersionTLS13, tls.VersionTLS12} {
		for i := 0; i < 2; i++ {
			conn, err := tls.Dial("tcp", ecAddr, &tls.Config{RootCAs: roots, ServerName: "localhost", ClientSessionCache: cache, MaxVersion: v})
			if err != nil {
				fmt.Println("resume:", err)
				continue
			}
			fmt.Fprintf(conn, "again\n")
			reply, err := io.ReadAll(conn)
			fmt.Printf("%s connection %d: %q %v resumed=%v\n", versionName(v), i+1, reply, err, conn.ConnectionState().DidResume)
			conn.Close()
		}
	}

	// net/http's client speaks https with the certificate checked.
	get := func(name string, c *http.Client, url string) {
		resp, err := c.Get(url)
		if err != nil {
			var unknown x509.UnknownAuthorityError
			fmt.Printf("%s: error; unknown authority: %v; %s\n", name, errors.As(err, &unknown), err.(*neturl.Error).Err)
			return
		}
		defer resp.Body.Close()
		b, _ := io.ReadAll(resp.Body)
		fmt.Printf("%s: %s %q tls=%v %s\n", name, resp.Status, b, resp.TLS != nil, versionName(resp.TLS.Version))
	}
	url := "https://" + ecAddr + "/"
	get("default client", http.DefaultClient, "https://"+rsaAddr+"/")
	get("no common protocol", http.DefaultClient, url)
	get("test roots", &http.Client{Transport: &http.Transport{TLSClientConfig: &tls.Config{RootCAs: roots}}}, url)
	get("localhost", &http.Client{Transport: &http.Transport{TLSClientConfig: &tls.Config{RootCAs: roots}}}, strings.Replace(url, "127.0.0.1", "localhost", 1))
	get("insecure", &http.Client{Transport: &http.Transport{TLSClientConfig: &tls.Config{InsecureSkipVerify: true, MaxVersion: tls.VersionTLS12}}}, url)
	get("rsa", &http.Client{Transport: &http.Transport{TLSClientConfig: &tls.Config{RootCAs: roots}}}, "https://"+rsaAddr+"/")

	// Through a proxy the request goes inside a CONNECT tunnel: the proxy sees no plain text.
	proxyLn, _ := net.Listen("tcp", "127.0.0.1:0")
	seen := make(chan string, 1)
	go func() {
		c, err := proxyLn.Accept()
		if err != nil {
			return
		}
		defer c.Close()
		r := bufio.NewReader(c)
		req, err := http.ReadRequest(r)
		if err != nil {
			seen <- err.Error()
			return
		}
		seen <- fmt.Sprintf("%s to the server: %v, auth %q", req.Method, req.Host == ecAddr, req.Header.Get("Proxy-Authorization"))
		up, err := net.Dial("tcp", req.Host)
		if err != nil {
			return
		}
		defer up.Close()
		io.WriteString(c, "HTTP/1.1 200 Connection established\r\n\r\n")
		go io.Copy(up, r)
		io.Copy(c, up)
	}()
	proxyURL, _ := neturl.Parse("http://user:secret@" + proxyLn.Addr().String())
	get("via proxy", &http.Client{Transport: &http.Transport{Proxy: http.ProxyURL(proxyURL), TLSClientConfig: &tls.Config{RootCAs: roots}}}, url)
	fmt.Println(<-seen)

}

func versionName(v uint16) string {
	return map[uint16]string{tls.VersionTLS12: "TLS 1.2", tls.VersionTLS13: "TLS 1.3"}[v]
}
