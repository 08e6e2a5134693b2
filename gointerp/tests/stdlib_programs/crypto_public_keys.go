package main

import (
	"bytes"
	"crypto"
	"crypto/dsa"
	"crypto/ecdsa"
	"crypto/ed25519"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/rsa"
	"crypto/sha256"
	"encoding/hex"
	"errors"
	"fmt"
	"math/big"
)

// Test fixtures only: a 1024-bit RSA key and DSA parameters made for this program.
const (
	testRSAN = "bef66c063144a31d0de0459f009a543b7c1d3d30897b00ab5c3d78876dac302f2dac18604d7c639bb51683047fe71f0d5bb6d675308f6ff0aa8117aca2ae278459efbaf0227494241d7a9e8a37a6857422cebf79ea00c77d6dbd6c0caa501ea8d8d5c07095a4223a463a9a80b7a27cf6b16bd32e0e1ea6432d4c5c41d994772b"
	testRSAD = "451329fc0b7242764e00a3ee61ef712c9b36905db03d37fec43cd00e5cd37e1272b8df906636ea68f656104a5e61a1cfd92f07e01812aa71299bcc8e7bc1f734bdc4e504e023dc145b8313c5072654ffe62246ee588fba0094e7ab7569ad04afebbe24ce2d6e9a4d91960879dd4f7fd2d65f555485dc0ba39c7294b2b108e441"
	testRSAP = "f756acadd2c0337c6787b99e47c55a82a9b4aecc1ff9fcac734525ae48589be3e81c047ac1a48afe1663c187d720e95ed858c90ef8ce5c6f20d8f06ab09a6b91"
	testRSAQ = "c5a659fbd8b133468bd140a00dbc1aa7eb81085051a39643e9a4704cd53aef812edcac7899d3a9d9c433176f36d7016fbd0f5f00b428fc512f9c351376dd00fb"
	testDSAP = "b66769d4caa3f9be55e0f0e56a5719b340380365907f30823881a4f702b7f3db40f80bf7c62c8edc8f94f19f28665e74d9ecc030c6bc5c3342ffee9f66d720c626c3f7daa9468b8762cd9d2539e328e71f5fd5aa45f8fe19fe3cc0fc9f2ae8421bb0c406d4535ce86c50bc6f0755dc3d4d3b16b398027aa3f916edc33699bc31"
	testDSAQ = "8a76c66d6f8a94b1d92c75a86483e5e14d0ff829"
	testDSAG = "13cf52ca9e766e8f9640f000c843c0690fe2ccf556eb17b0be42d710dfba641abf38bebdab4254d03c050671993cca53fb11a0772b8fb797271be1d135a43311e0cf672106ef962fa8df5b7eb46405f70bb805784aaab40f38d3b074881c98d72d851aa6a538da304fad6636571d8faace522b3f97104a3be08a2eeeb2c85e6b"
)

func hexInt(s string) *big.Int {
	n, ok := new(big.Int).SetString(s, 16)
	if !ok {
		panic("bad hex " + s)
	}
	return n
}

func unhex(s string) []byte {
	b, err := hex.DecodeString(s)
	if err != nil {
		panic(err)
	}
	return b
}

func try(name string, f func()) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Printf("%s: panic: %v\n", name, r)
		}
	}()
	f()
}

func curves() {
	for _, c := range []elliptic.Curve{elliptic.P224(), elliptic.P256(), elliptic.P384(), elliptic.P521()} {
		p := c.Params()
		fmt.Println(p.Name, p.BitSize, p.P.BitLen(), p.N.BitLen())
		x, y := c.ScalarBaseMult([]byte{7})
		fmt.Printf("7G x=%x\n", x)
		x2, y2 := c.ScalarMult(p.Gx, p.Gy, []byte{3})
		x3, y3 := c.Add(x2, y2, p.Gx, p.Gy)
		x4, y4 := c.Double(x3, y3)
		x5, _ := c.Add(x4, y4, x4, y4)
		fmt.Printf("8*4G x=%x\n", x5)
		try("invalid add", func() { c.Add(x2, new(big.Int).Neg(y2), p.Gx, p.Gy) })
		fmt.Println(c.IsOnCurve(x, y), c.IsOnCurve(x4, y4), c.IsOnCurve(x, new(big.Int).Add(y, big.NewInt(1))), c.IsOnCurve(new(big.Int), new(big.Int)))
		// The generic big.Int arithmetic of CurveParams agrees with the curve's own.
		gx, _ := p.ScalarBaseMult([]byte{7})
		fmt.Println(gx.Cmp(x) == 0)
		m := elliptic.Marshal(c, x, y)
		mc := elliptic.MarshalCompressed(c, x, y)
		fmt.Printf("%d %x %d %x\n", len(m), m[:3], len(mc), mc[:3])
		ux, uy := elliptic.Unmarshal(c, m)
		cx, cy := elliptic.UnmarshalCompressed(c, mc)
		fmt.Println(ux.Cmp(x) == 0 && uy.Cmp(y) == 0, cx.Cmp(x) == 0 && cy.Cmp(y) == 0)
		m[len(m)-1] ^= 1
		bx, _ := elliptic.Unmarshal(c, m)
		fmt.Println(bx == nil)
		bx, _ = elliptic.Unmarshal(c, m[:10])
		fmt.Println(bx == nil)
		mc[0] = 6
		bx, _ = elliptic.UnmarshalCompressed(c, mc)
		fmt.Println(bx == nil)
	}
	try("bad scalar", func() { elliptic.P256().ScalarMult(big.NewInt(1), big.NewInt(1), []byte{1}) })
}

func ecdsaKeys() {
	c := elliptic.P256()
	d := hexInt("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721")
	priv := &ecdsa.PrivateKey{D: d}
	priv.Curve = c
	priv.X, priv.Y = c.ScalarBaseMult(d.Bytes())
	fmt.Printf("pub %x\n%x\n", priv.X, priv.Y)
	h := sha256.Sum256([]byte("sample"))
	r, s, err := ecdsa.Sign(rand.Reader, priv, h[:])
	fmt.Println(err, ecdsa.Verify(&priv.PublicKey, h[:], r, s))
	fmt.Println(ecdsa.Verify(&priv.PublicKey, h[:], s, r), ecdsa.Verify(&priv.PublicKey, h[:], new(big.Int), s))
	// RFC 6979's signature of "sample" with SHA-256 (deterministic there, so fixed here).
	rr := hexInt("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716")
	ss := hexInt("F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8")
	fmt.Println(ecdsa.Verify(&priv.PublicKey, h[:], rr, ss))
	sig, err := priv.Sign(rand.Reader, h[:], crypto.SHA256)
	fmt.Println(err, ecdsa.VerifyASN1(&priv.PublicKey, h[:], sig), ecdsa.VerifyASN1(&priv.PublicKey, h[1:], sig), ecdsa.VerifyASN1(&priv.PublicKey, h[:], sig[1:]))
	sig2, _ := ecdsa.SignASN1(rand.Reader, priv, h[:])
	fmt.Println(sig2[0] == 0x30, ecdsa.VerifyASN1(&priv.PublicKey, h[:], sig2))
	other, _ := ecdsa.GenerateKey(elliptic.P384(), rand.Reader)
	fmt.Println(other.Curve.Params().Name, other.D.Sign() > 0, other.IsOnCurve(other.X, other.Y))
	fmt.Println(priv.Equal(other), priv.Equal(priv), priv.PublicKey.Equal(priv.Public()), other.PublicKey.Equal(&priv.PublicKey))
	fmt.Println(ecdsa.VerifyASN1(&other.PublicKey, h[:], sig2))
}

func ed25519Keys() {
	// RFC 8032, section 7.1, tests 1 and 2.
	for _, v := range []struct{ seed, pub, msg, sig string }{
		{"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
			"e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
		{"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
			"92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
	} {
		priv := ed25519.NewKeyFromSeed(unhex(v.seed))
		pub := priv.Public().(ed25519.PublicKey)
		sig := ed25519.Sign(priv, unhex(v.msg))
		fmt.Println(hex.EncodeToString(pub) == v.pub, hex.EncodeToString(sig) == v.sig, ed25519.Verify(pub, unhex(v.msg), sig))
		sig[5] ^= 1
		fmt.Println(ed25519.Verify(pub, unhex(v.msg), sig), ed25519.Verify(pub, []byte("other"), unhex(v.sig)), ed25519.Verify(pub, unhex(v.msg), sig[:10]))
		fmt.Println(bytes.Equal(priv.Seed(), unhex(v.seed)), priv.Equal(priv), pub.Equal(pub), pub.Equal(priv))
	}
	pub, priv, err := ed25519.GenerateKey(rand.Reader)
	fmt.Println(len(pub), len(priv), err)
	sig, err := priv.Sign(nil, []byte("message"), crypto.Hash(0))
	fmt.Println(err, ed25519.Verify(pub, []byte("message"), sig))
	_, err = priv.Sign(nil, []byte("message"), crypto.SHA256)
	fmt.Println(err)
	_, _, err = ed25519.GenerateKey(bytes.NewReader([]byte("short")))
	fmt.Println(err)
	try("seed", func() { ed25519.NewKeyFromSeed(make([]byte, 31)) })
	try("private", func() { ed25519.Sign(priv[:63], nil) })
	try("public", func() { ed25519.Verify(pub[:5], nil, sig) })
}

func rsaKeys() {
	k := &rsa.PrivateKey{PublicKey: rsa.PublicKey{N: hexInt(testRSAN), E: 65537}, D: hexInt(testRSAD),
		Primes: []*big.Int{hexInt(testRSAP), hexInt(testRSAQ)}}
	fmt.Println(k.Validate(), k.Size())
	k.Precompute()
	h := sha256.Sum256([]byte("message"))
	sig, err := rsa.SignPKCS1v15(nil, k, crypto.SHA256, h[:])
	fmt.Printf("%x %v\n", sig, err)
	fmt.Println(rsa.VerifyPKCS1v15(&k.PublicKey, crypto.SHA256, h[:], sig))
	sig[0] ^= 1
	err = rsa.VerifyPKCS1v15(&k.PublicKey, crypto.SHA256, h[:], sig)
	fmt.Println(err, errors.Is(err, rsa.ErrVerification))
	_, err = rsa.SignPKCS1v15(nil, k, crypto.SHA256, h[:5])
	fmt.Println(err)
	pss, err := rsa.SignPSS(rand.Reader, k, crypto.SHA256, h[:], nil)
	fmt.Println(len(pss), err, rsa.VerifyPSS(&k.PublicKey, crypto.SHA256, h[:], pss, nil))
	pss2, _ := k.Sign(rand.Reader, h[:], &rsa.PSSOptions{SaltLength: rsa.PSSSaltLengthEqualsHash, Hash: crypto.SHA256})
	fmt.Println(rsa.VerifyPSS(&k.PublicKey, crypto.SHA256, h[:], pss2, &rsa.PSSOptions{SaltLength: 32}), rsa.VerifyPSS(&k.PublicKey, crypto.SHA256, h[:], pss2, &rsa.PSSOptions{SaltLength: 20}))
	ct, err := rsa.EncryptOAEP(sha256.New(), rand.Reader, &k.PublicKey, []byte("secret"), []byte("label"))
	fmt.Println(len(ct), err)
	pt, err := rsa.DecryptOAEP(sha256.New(), nil, k, ct, []byte("label"))
	fmt.Printf("%q %v\n", pt, err)
	_, err = rsa.DecryptOAEP(sha256.New(), nil, k, ct, []byte("other"))
	fmt.Println(err)
	_, err = rsa.EncryptOAEP(sha256.New(), rand.Reader, &k.PublicKey, make([]byte, 100), nil)
	fmt.Println(err)
	ct, _ = rsa.EncryptPKCS1v15(rand.Reader, &k.PublicKey, []byte("v1.5 secret"))
	pt, err = rsa.DecryptPKCS1v15(nil, k, ct)
	fmt.Printf("%q %v\n", pt, err)
	key := make([]byte, 16)
	err = rsa.DecryptPKCS1v15SessionKey(nil, k, ct, key)
	fmt.Println(err)
	pt, err = k.Decrypt(nil, ct, &rsa.PKCS1v15DecryptOptions{})
	fmt.Printf("%q %v\n", pt, err)
	fmt.Println(k.Equal(k), k.PublicKey.Equal(k.Public()))
	bad := *k
	bad.D = new(big.Int).Add(k.D, big.NewInt(2))
	fmt.Println(bad.Validate())
	_, err = rsa.GenerateKey(rand.Reader, 10)
	fmt.Println(err)
	g, err := rsa.GenerateKey(rand.Reader, 512)
	fmt.Println(err, g.N.BitLen(), g.Validate())
	g3, err := rsa.GenerateMultiPrimeKey(rand.Reader, 3, 768)
	fmt.Println(err, len(g3.Primes), g3.Validate())
}

func dsaKeys() {
	var k dsa.PrivateKey
	k.Parameters = dsa.Parameters{P: hexInt(testDSAP), Q: hexInt(testDSAQ), G: hexInt(testDSAG)}
	fmt.Println(dsa.GenerateKey(&k, rand.Reader))
	h := sha256.Sum256([]byte("dsa message"))
	r, s, err := dsa.Sign(rand.Reader, &k, h[:])
	fmt.Println(err, dsa.Verify(&k.PublicKey, h[:], r, s), dsa.Verify(&k.PublicKey, h[1:], r, s))
	fmt.Println(dsa.Verify(&k.PublicKey, h[:], s, r), dsa.Verify(&k.PublicKey, h[:], big.NewInt(0), s))
	var p dsa.Parameters
	fmt.Println(dsa.GenerateParameters(&p, rand.Reader, dsa.ParameterSizes(9)))
	fmt.Println(dsa.GenerateKey(&dsa.PrivateKey{}, rand.Reader))
	fmt.Println(dsa.ErrInvalidPublicKey)
}

func main() {
	curves()
	ecdsaKeys()
	ed25519Keys()
	rsaKeys()
	dsaKeys()
}
