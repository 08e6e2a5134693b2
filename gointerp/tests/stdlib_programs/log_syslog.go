package main

import (
	"bufio"
	"fmt"
	"log/syslog"
	"net"
	"os"
	"path/filepath"
	"strings"
)

func main() {
	// A local syslog daemon may or may not exist; either way the result is Go's.
	w, err := syslog.New(syslog.LOG_INFO|syslog.LOG_USER, "gotest")
	if err != nil {
		fmt.Println(err == nil || strings.Contains(err.Error(), "Unix syslog delivery error"))
	} else {
		fmt.Println(w.Info("hello from a script") == nil)
		w.Close()
	}

	// A UDP collector on loopback receives the message in the wire format.
	pc, _ := net.ListenPacket("udp", "127.0.0.1:0")
	defer pc.Close()
	sw, err := syslog.Dial("udp", pc.LocalAddr().String(), syslog.LOG_WARNING|syslog.LOG_DAEMON, "tagged")
	fmt.Println(err)
	sw.Warning("disk almost full")
	buf := make([]byte, 512)
	n, _, _ := pc.ReadFrom(buf)
	msg := string(buf[:n])
	host, _ := os.Hostname()
	fmt.Println(strings.HasPrefix(msg, "<28>"), strings.Contains(msg, " "+host+" tagged["), strings.HasSuffix(msg, "]: disk almost full\n"))
	sw.Err("broken")
	n, _, _ = pc.ReadFrom(buf)
	fmt.Println(string(buf[:4]), strings.HasSuffix(string(buf[:n]), ": broken\n"))
	sw.Close()

	// A unixgram collector gets the local format.
	dir, _ := os.MkdirTemp("", "syslog")
	defer os.RemoveAll(dir)
	path := filepath.Join(dir, "log.sock")
	uc, _ := net.ListenUnixgram("unixgram", &net.UnixAddr{Name: path, Net: "unixgram"})
	defer uc.Close()
	lw, err := syslog.Dial("unixgram", path, syslog.LOG_ERR|syslog.LOG_LOCAL0, "local")
	fmt.Println(err)
	lw.Write([]byte("via unixgram"))
	n, _, _ = uc.ReadFrom(buf)
	m := string(buf[:n])
	fmt.Println(strings.HasPrefix(m, "<131>"), strings.Contains(m, " local["), strings.HasSuffix(m, "]: via unixgram\n"))
	lw.Close()

	_, err = syslog.Dial("udp", "127.0.0.1:514", syslog.Priority(-1), "x")
	fmt.Println(err)
	l, err := syslog.NewLogger(syslog.LOG_INFO, 0)
	fmt.Println(l != nil || err != nil)
	_ = bufio.NewReader
}
