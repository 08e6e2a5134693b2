"""The peers of the Python bridge and notebook comparisons (bench/peer/py_bridge.cpp,
bench/peer/notebook_python.cpp): the interpreter started alone, and pandas writing a 1,000,000-row
table (an int and a float column) as CSV and reading it back."""
import io
import os
import subprocess
import sys

import numpy
import pandas as pd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import keep_result, run_tasks  # noqa: E402


def start_alone(data):
    def run():
        subprocess.run([sys.executable, "-c", "pass"], check=True)
    return run, lambda: "ran"


def csv_round_trip(text):
    def make(data):
        n = 1000000
        df = pd.DataFrame({"a": numpy.arange(n), "b": numpy.arange(n) * 0.5})

        def write_and_read():
            buf = io.StringIO()
            df.to_csv(buf, index=False)
            buf.seek(0)
            return pd.read_csv(buf)
        return keep_result(write_and_read, text)
    return make


def sums(t):
    return f"{len(t)} {float(t['a'].sum())!r} {float(t['b'].sum())!r}"


run_tasks({
    "trivial_run": start_alone,
    "million_row_frame": csv_round_trip(sums),
    # The notebook cell prints the same line.
    "million_row_table_round_trip": csv_round_trip(lambda t: sums(t) + "\n"),
})
