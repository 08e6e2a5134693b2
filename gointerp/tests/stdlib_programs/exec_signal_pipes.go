package main

import (
	"bufio"
	"bytes"
	"context"
	"errors"
	"fmt"
	"io"
	"os"
	"os/exec"
	"os/signal"
	"strings"
	"time"
)

func main() {
	out, err := exec.Command("echo", "hello", "world").Output()
	fmt.Printf("%q %v\n", out, err)

	cmd := exec.Command("sh", "-c", "echo out; echo err >&2; exit 3")
	out, err = cmd.CombinedOutput()
	fmt.Printf("%q %v\n", out, err)
	var ee *exec.ExitError
	if errors.As(err, &ee) {
		fmt.Println(ee.ExitCode(), ee.Exited(), ee.Success(), ee.String(), cmd.ProcessState.ExitCode())
	}

	_, err = exec.Command("sh", "-c", "echo oops >&2; exit 1").Output()
	if errors.As(err, &ee) {
		fmt.Printf("%v %q\n", ee, ee.Stderr)
	}

	err = exec.Command("no-such-program-brimvale").Run()
	fmt.Println(err, errors.Is(err, exec.ErrNotFound))
	_, err = exec.LookPath("no-such-program-brimvale")
	fmt.Println(err)
	p, err := exec.LookPath("sh")
	fmt.Println(strings.HasSuffix(p, "/sh"), err)

	c := exec.Command("tr", "a-z", "A-Z")
	c.Stdin = strings.NewReader("shout this\n")
	var buf bytes.Buffer
	c.Stdout = &buf
	fmt.Println(c.Run(), buf.String() == "SHOUT THIS\n", c.String())

	c = exec.Command("cat")
	in, _ := c.StdinPipe()
	stdout, _ := c.StdoutPipe()
	fmt.Println(c.Start())
	io.WriteString(in, "line one\nline two\n")
	in.Close()
	sc := bufio.NewScanner(stdout)
	for sc.Scan() {
		fmt.Println("read:", sc.Text())
	}
	fmt.Println(c.Wait(), c.ProcessState.Success(), c.ProcessState)

	c = exec.Command("pwd")
	c.Dir = "/tmp"
	out, err = c.Output()
	fmt.Printf("%q %v\n", out, err)

	c = exec.Command("sh", "-c", "echo $BV_A-$BV_B")
	c.Env = append(os.Environ(), "BV_A=1", "BV_B=two")
	out, _ = c.Output()
	fmt.Printf("%q\n", out)

	c = exec.Command("sleep", "5")
	fmt.Println(c.Start(), c.Process.Pid > 0)
	fmt.Println(c.Process.Kill())
	err = c.Wait()
	fmt.Println(err, c.ProcessState.Exited(), c.ProcessState.ExitCode())

	ctx, cancel := context.WithTimeout(context.Background(), 100*time.Millisecond)
	defer cancel()
	err = exec.CommandContext(ctx, "sleep", "5").Run()
	fmt.Println(err)

	c = exec.Command("true")
	c.Run()
	fmt.Println(c.Run())
	fmt.Println(exec.Command("false").Run())
	_, err = exec.Command("echo").StdoutPipe()
	fmt.Println(err)
	c = exec.Command("sh", "-c", "exit 0")
	c.Stdout = os.Stdout
	fmt.Println(c.Run())
	c = exec.Command("echo", "to stdout")
	c.Stdout = os.Stdout
	fmt.Println(c.Run())

	// signals: registrations only
	ch := make(chan os.Signal, 1)
	signal.Notify(ch, os.Interrupt)
	signal.Stop(ch)
	fmt.Println(os.Interrupt, os.Kill, signal.Ignored(os.Interrupt))
	signal.Ignore(os.Interrupt)
	fmt.Println(signal.Ignored(os.Interrupt))
	signal.Reset(os.Interrupt)
	fmt.Println(signal.Ignored(os.Interrupt))
	sctx, stop := signal.NotifyContext(context.Background(), os.Interrupt)
	stop()
	<-sctx.Done()
	fmt.Println(sctx.Err())
	r, w, err := os.Pipe()
	fmt.Println(err, r.Name(), w.Name())
	w.Write([]byte("through a pipe"))
	w.Close()
	pb, _ := io.ReadAll(r)
	fmt.Println(string(pb), r.Close())
}
