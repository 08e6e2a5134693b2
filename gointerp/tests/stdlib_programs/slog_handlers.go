// expected: documentation (log/slog is newer than the Go toolchain that makes expected outputs)
package main

import (
	"context"
	"errors"
	"fmt"
	"log"
	"log/slog"
	"os"
	"time"
)

type token string

func (token) LogValue() slog.Value { return slog.StringValue("REDACTED") }

// Drops the time so the output does not change from run to run.
func noTime(groups []string, a slog.Attr) slog.Attr {
	if a.Key == slog.TimeKey && len(groups) == 0 {
		return slog.Attr{}
	}
	return a
}

func main() {
	opts := &slog.HandlerOptions{ReplaceAttr: noTime}
	text := slog.New(slog.NewTextHandler(os.Stdout, opts))
	text.Info("hello", "count", 3, "name", "Go pher", "ok", true)
	text.Debug("hidden")
	text.Warn("odd args", "k")
	text.Error("failed", "err", errors.New("disk full"), slog.Duration("took", 1500*time.Millisecond))
	text.With("req", 7).WithGroup("g").Info("grouped", "a", 1, slog.Group("sub", "b", 2.5, "c", "x=y"))
	text.Info("secret", "tok", token("abc"), "empty", "", "bytes", []byte("hi"))

	js := slog.New(slog.NewJSONHandler(os.Stdout, opts))
	js.Info("hello", "count", 3, "pi", 3.25, "quote", `a"b<c>`, "list", []int{1, 2})
	js.With("req", 7).WithGroup("g").Info("grouped", "a", 1, slog.Group("sub", "b", true))
	js.WithGroup("empty").Info("no attrs")
	js.Error("failed", "err", errors.New("disk full"), "d", time.Second)

	var lv slog.LevelVar
	lv.Set(slog.LevelWarn)
	lvl := slog.New(slog.NewTextHandler(os.Stdout, &slog.HandlerOptions{Level: &lv, ReplaceAttr: noTime}))
	lvl.Info("dropped")
	lvl.Warn("kept")
	lvl.Log(context.Background(), slog.LevelError+2, "custom")
	fmt.Println(lvl.Enabled(context.Background(), slog.LevelInfo), lv.String())

	for _, l := range []slog.Level{slog.LevelDebug, slog.LevelInfo, slog.LevelWarn, slog.LevelError, slog.LevelInfo + 2, slog.LevelDebug - 1} {
		fmt.Print(l, " ")
	}
	fmt.Println()
	var l slog.Level
	fmt.Println(l.UnmarshalText([]byte("warn+1")), l, l.UnmarshalText([]byte("LOUD")))

	v := slog.AnyValue(42)
	fmt.Println(v.Kind(), v.Int64(), slog.AnyValue(uint8(3)).Kind(), slog.AnyValue(2.5).Kind(), slog.AnyValue("s").Kind(), slog.AnyValue([]int{}).Kind())
	fmt.Println(slog.Int("n", 5), slog.String("s", "t").Equal(slog.String("s", "t")), slog.Group("g", "a", 1).Value.Kind())
	r := slog.NewRecord(time.Time{}, slog.LevelInfo, "rec", 0)
	r.Add("a", 1, slog.Bool("b", false))
	r.Attrs(func(a slog.Attr) bool { fmt.Print(a.Key, "=", a.Value, ";"); return true })
	fmt.Println(r.NumAttrs())
	slog.NewTextHandler(os.Stdout, nil).Handle(context.Background(), r)

	// The default logger writes through the log package.
	log.SetFlags(0)
	log.SetOutput(os.Stdout)
	slog.Info("via log", "x", 1)
	slog.Debug("not shown")
	slog.SetDefault(slog.New(slog.NewTextHandler(os.Stdout, opts)))
	log.Print("from log")
	slog.Warn("now text")
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		slog.StringValue("s").Int64()
	}()
}
