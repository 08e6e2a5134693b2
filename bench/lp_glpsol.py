"""glpsol reading the LP file bench/peer/lp.cpp wrote (--check: read and check, no solving), as the
peer of a task comparison; the result is the size glpsol reports."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import run_tasks  # noqa: E402


def read_lp(data):
    path = os.path.join(data, "model_100k.lp")
    out = [""]

    def run():
        out[0] = subprocess.run(["glpsol", "--lp", path, "--check"], check=True, capture_output=True, text=True).stdout

    def result():
        size = re.search(r"(\d+) rows?, (\d+) columns?", out[0])
        integer = re.search(r"(\d+) integer", out[0])
        return f"{size[1]} rows {size[2]} columns {integer[1] if integer else 0} integer"
    return run, result


run_tasks({"lp_file_100k": read_lp})
