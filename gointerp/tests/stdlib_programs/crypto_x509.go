// Certificates, requests, revocation lists and keys: made at run time, encoded, parsed
// back and verified, with the errors of bad input.
package main

import (
	"bytes"
	"crypto"
	"crypto/ecdsa"
	"crypto/ed25519"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/rsa"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/asn1"
	"encoding/pem"
	"errors"
	"fmt"
	"math/big"
	"net"
	"net/url"
	"time"
)

var (
	start = time.Date(2030, 1, 2, 3, 4, 5, 0, time.UTC)
	end   = start.Add(365 * 24 * time.Hour)
)

func must[T any](v T, err error) T {
	if err != nil {
		panic(err)
	}
	return v
}

func main() {
	caKey := must(ecdsa.GenerateKey(elliptic.P384(), rand.Reader))
	caTmpl := &x509.Certificate{
		SerialNumber: big.NewInt(1000), Subject: pkix.Name{CommonName: "Test Root", Organization: []string{"Brimvale tests"}, Country: []string{"NZ"}},
		NotBefore: start, NotAfter: end, IsCA: true, BasicConstraintsValid: true, MaxPathLen: 1,
		KeyUsage: x509.KeyUsageCertSign | x509.KeyUsageCRLSign, PermittedDNSDomains: []string{"example.test"},
	}
	caDER := must(x509.CreateCertificate(rand.Reader, caTmpl, caTmpl, &caKey.PublicKey, caKey))
	ca := must(x509.ParseCertificate(caDER))
	fmt.Println(ca.Subject, ca.Issuer, ca.SerialNumber, ca.NotBefore, ca.NotAfter, ca.IsCA, ca.MaxPathLen, ca.PermittedDNSDomains)
	fmt.Println(ca.SignatureAlgorithm, ca.PublicKeyAlgorithm, ca.KeyUsage, ca.Version, len(ca.SubjectKeyId), ca.CheckSignatureFrom(ca))

	leafKey := must(rsa.GenerateKey(rand.Reader, 1024))
	u, _ := url.Parse("https://www.example.test/id")
	leafTmpl := &x509.Certificate{
		SerialNumber: big.NewInt(7), Subject: pkix.Name{CommonName: "www.example.test", OrganizationalUnit: []string{"Web"}},
		NotBefore: start, NotAfter: end.Add(-time.Hour), DNSNames: []string{"www.example.test", "*.api.example.test"},
		EmailAddresses: []string{"ops@example.test"}, IPAddresses: []net.IP{net.ParseIP("192.0.2.7"), net.ParseIP("2001:db8::7")}, URIs: []*url.URL{u},
		ExtKeyUsage: []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth}, KeyUsage: x509.KeyUsageDigitalSignature,
		OCSPServer: []string{"http://ocsp.example.test"}, CRLDistributionPoints: []string{"http://crl.example.test/root.crl"},
		ExtraExtensions: []pkix.Extension{{Id: asn1.ObjectIdentifier{1, 2, 3, 4}, Value: []byte{5, 0}}},
	}
	leafDER := must(x509.CreateCertificate(rand.Reader, leafTmpl, ca, &leafKey.PublicKey, caKey))
	leaf := must(x509.ParseCertificate(leafDER))
	fmt.Println(leaf.Subject, leaf.Issuer, leaf.DNSNames, leaf.EmailAddresses, leaf.IPAddresses, leaf.URIs, leaf.ExtKeyUsage, leaf.OCSPServer, leaf.CRLDistributionPoints)
	fmt.Println(leaf.SignatureAlgorithm, leaf.PublicKeyAlgorithm, bytes.Equal(leaf.AuthorityKeyId, ca.SubjectKeyId), len(leaf.Extensions), leaf.Equal(leaf), leaf.Equal(ca))
	fmt.Println(leaf.PublicKey.(*rsa.PublicKey).Equal(&leafKey.PublicKey), leaf.CheckSignatureFrom(ca), leaf.CheckSignatureFrom(leaf))

	roots := x509.NewCertPool()
	roots.AddCert(ca)
	for _, c := range []struct {
		name string
		at   time.Time
	}{{"www.example.test", start.Add(time.Hour)}, {"x.api.example.test", start.Add(time.Hour)}, {"192.0.2.7", start.Add(time.Hour)},
		{"other.test", start.Add(time.Hour)}, {"www.example.test", end}, {"www.example.test", start.Add(-time.Hour)}} {
		chains, err := leaf.Verify(x509.VerifyOptions{Roots: roots, DNSName: c.name, CurrentTime: c.at})
		fmt.Println(c.name, len(chains), err)
	}
	_, err := leaf.Verify(x509.VerifyOptions{Roots: x509.NewCertPool(), CurrentTime: start.Add(time.Hour)})
	fmt.Println(err)
	_, err = leaf.Verify(x509.VerifyOptions{Roots: roots, CurrentTime: start.Add(time.Hour), KeyUsages: []x509.ExtKeyUsage{x509.ExtKeyUsageCodeSigning}})
	fmt.Println(err)
	fmt.Println(leaf.VerifyHostname("www.example.test"), leaf.VerifyHostname("2001:db8::7"), leaf.VerifyHostname("example.test"))

	// A name outside the CA's permitted domain.
	badTmpl := &x509.Certificate{SerialNumber: big.NewInt(8), Subject: pkix.Name{CommonName: "evil"}, DNSNames: []string{"www.evil.test"},
		NotBefore: start, NotAfter: end}
	bad := must(x509.ParseCertificate(must(x509.CreateCertificate(rand.Reader, badTmpl, ca, &leafKey.PublicKey, caKey))))
	_, err = bad.Verify(x509.VerifyOptions{Roots: roots, CurrentTime: start.Add(time.Hour)})
	fmt.Println(err)

	// PEM and the pool built from it.
	pemBytes := pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: caDER})
	pool := x509.NewCertPool()
	fmt.Println(pool.AppendCertsFromPEM(pemBytes), pool.AppendCertsFromPEM([]byte("junk")), len(pool.Subjects()), pool.Equal(roots))
	sys, err := x509.SystemCertPool()
	fmt.Println(err, len(sys.Subjects()) > 10)

	// Keys in PKCS #1, PKCS #8, SEC 1 and PKIX form.
	p1 := x509.MarshalPKCS1PrivateKey(leafKey)
	k1 := must(x509.ParsePKCS1PrivateKey(p1))
	fmt.Println(k1.Equal(leafKey), len(x509.MarshalPKCS1PublicKey(&leafKey.PublicKey)))
	edPub, edKey, _ := ed25519.GenerateKey(rand.Reader)
	for _, k := range []crypto.Signer{leafKey, caKey, edKey} {
		der := must(x509.MarshalPKCS8PrivateKey(k))
		back := must(x509.ParsePKCS8PrivateKey(der))
		pub := must(x509.MarshalPKIXPublicKey(k.Public()))
		pubBack := must(x509.ParsePKIXPublicKey(pub))
		fmt.Printf("%T %v %T %v\n", back, back.(interface{ Equal(crypto.PrivateKey) bool }).Equal(k), pubBack, pubBack.(interface{ Equal(crypto.PublicKey) bool }).Equal(k.Public()))
	}
	ec := must(x509.MarshalECPrivateKey(caKey))
	ecBack := must(x509.ParseECPrivateKey(ec))
	fmt.Println(ecBack.Equal(caKey), edPub.Equal(edKey.Public()))
	_, err = x509.ParsePKCS1PrivateKey(must(x509.MarshalPKCS8PrivateKey(leafKey)))
	fmt.Println(err)
	_, err = x509.ParsePKCS8PrivateKey(p1)
	fmt.Println(err)
	_, err = x509.ParseECPrivateKey(p1)
	fmt.Println(err)
	_, err = x509.ParsePKIXPublicKey([]byte{0x30, 0x03, 0x02, 0x01, 0x01})
	fmt.Println(err)

	// Certificate requests and revocation lists.
	csrDER := must(x509.CreateCertificateRequest(rand.Reader, &x509.CertificateRequest{Subject: pkix.Name{CommonName: "req.example.test"},
		DNSNames: []string{"req.example.test"}}, edKey))
	csr := must(x509.ParseCertificateRequest(csrDER))
	fmt.Println(csr.Subject, csr.DNSNames, csr.SignatureAlgorithm, csr.CheckSignature())
	crlDER := must(x509.CreateRevocationList(rand.Reader, &x509.RevocationList{Number: big.NewInt(3), ThisUpdate: start, NextUpdate: end,
		RevokedCertificates: []pkix.RevokedCertificate{{SerialNumber: big.NewInt(7), RevocationTime: start.Add(time.Hour)}}}, ca, caKey))
	crl := must(x509.ParseRevocationList(crlDER))
	fmt.Println(crl.Number, crl.ThisUpdate, len(crl.RevokedCertificates), crl.RevokedCertificates[0].SerialNumber, crl.CheckSignatureFrom(ca))

	// Bad input.
	for _, der := range [][]byte{nil, {0x30, 0x00}, caDER[:50], append(append([]byte{}, caDER...), 0)} {
		_, err := x509.ParseCertificate(der)
		fmt.Println(err)
	}
	_, err = x509.ParseCertificates(append(append([]byte{}, caDER...), leafDER...))
	fmt.Println(err)
	tampered := append([]byte{}, leafDER...)
	tampered[len(tampered)-5] ^= 1
	tc := must(x509.ParseCertificate(tampered))
	err = tc.CheckSignatureFrom(ca)
	fmt.Println(err, errors.Is(err, rsa.ErrVerification))
	_, err = x509.CreateCertificate(rand.Reader, &x509.Certificate{}, ca, &leafKey.PublicKey, caKey)
	fmt.Println(err)
	_, err = x509.CreateCertificate(rand.Reader, leafTmpl, ca, &leafKey.PublicKey, leafKey)
	fmt.Println(err)
	var invalid x509.CertificateInvalidError
	_, err = leaf.Verify(x509.VerifyOptions{Roots: roots, CurrentTime: end.Add(time.Hour)})
	fmt.Println(errors.As(err, &invalid), invalid.Reason == x509.Expired)
	fmt.Println(x509.SHA256WithRSA, x509.ECDSAWithSHA384, x509.PureEd25519, x509.RSA, x509.Ed25519, x509.UnknownSignatureAlgorithm)
	_, err = x509.ParseDERCRL([]byte{1})
	fmt.Println(err)
}
