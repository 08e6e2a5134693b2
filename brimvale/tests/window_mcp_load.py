#!/usr/bin/env python3
"""Agents in parallel through the desktop window: official MCP clients drive the real page on a virtual display.

Usage: window_mcp_load.py PATH_TO_BRIMVALE PATH_TO_NODE PATH_TO_MCP_NODE_TESTS
Runs itself under xvfb-run; exits 77 (skipped) only when xvfb-run is missing. The program's MCP
server takes its fixed port, so no other desktop program may run beside this test.
Size: BRIMVALE_WINDOW_LOAD_CLIENTS agents (default 10) x BRIMVALE_WINDOW_LOAD_CALLS calls (default 10).
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_smoke as ws  # noqa: E402  (the window helpers of the smoke test)

MCP_PORT = 14320
MCP_URL = f"http://127.0.0.1:{MCP_PORT}/"
CLIENTS = os.environ.get("BRIMVALE_WINDOW_LOAD_CLIENTS", "10")
CALLS = os.environ.get("BRIMVALE_WINDOW_LOAD_CALLS", "10")


def port_taken(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def load(program, node, node_tests, root):
    proc, tmpdir, out_path, err_path = ws.start_program(program, root)
    try:
        def alive():
            if proc.poll() is not None:
                raise ws.SmokeFailure(f"the program ended early with {proc.returncode}")
            return True

        window = ws.wait_until("the window", lambda: alive() and ws.find_window(ws.TITLE), 60)
        ws.wait_until("the temporary workspace", lambda: alive() and ws.workspace_folder(tmpdir), 60)
        left, top, width, height = ws.geometry(window)

        def painted():
            alive()
            spread, colours = ws.region_spread(ws.screen_pixels(), left, top, width, height)
            return spread > 10 and colours > 32
        ws.wait_until("the page to paint", painted, 60, step=1)
        ws.wait_until("the MCP server", lambda: "[MCP] Starting MCP server" in ws.read(err_path) + ws.read(out_path), 20)

        folder = os.path.join(root, "project")
        ws.log(f"{CLIENTS} agents x {CALLS} calls through the window")
        result = subprocess.run([node, os.path.join(node_tests, "desktop-load.mjs"), MCP_URL, folder, CLIENTS, CALLS],
                                cwd=node_tests, capture_output=True, text=True, timeout=900)
        ws.log(result.stdout.strip() + result.stderr.strip())
        subprocess.run(["import", "-window", "root", os.path.join(root, "after-load.png")], timeout=60)
        if result.returncode != 0:
            raise ws.SmokeFailure("the agents' load failed")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        ws.log("program errors (last lines):\n" + "\n".join(ws.read(err_path).splitlines()[-10:]))


def inner(argv):
    with open(os.environ[ws.INNER_FLAG], "w"):
        pass
    if len(argv) != 3:
        print(__doc__)
        return ws.FAILED
    program, node, node_tests = (os.path.abspath(a) if os.path.sep in a else a for a in argv)
    # Another program on the desktop's port would answer the agents instead of this window.
    if port_taken(MCP_PORT):
        print("SKIPPED: another program listens on the MCP port 14320")
        return ws.SKIPPED
    root = tempfile.mkdtemp(prefix="brimvale-window-load-")
    try:
        load(program, node, node_tests, root)
    except ws.SmokeFailure as failure:
        ws.log(f"FAILED: {failure} (screenshots and logs kept in {root})")
        return ws.FAILED
    shutil.rmtree(root, ignore_errors=True)
    ws.log("PASSED")
    return 0


if __name__ == "__main__":
    if os.environ.get(ws.INNER_FLAG):
        sys.exit(inner(sys.argv[1:]))
    sys.exit(ws.run_under_xvfb(sys.argv[1:], script=__file__))
