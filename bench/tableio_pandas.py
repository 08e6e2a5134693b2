"""pandas on the work of bench/peer/tableio.cpp: read_csv, write_csv, read_json, write_json on the
files of tableio_data.py. Results: rows and column sums of the frame read, or of the written file
read back."""
import os
import sys

import pandas as pd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import keep_result, number_text, run_tasks  # noqa: E402


def checks(df):
    sums = [number_text(float(df[c].astype("float64").sum())) for c in ("id", "price", "qty", "score")]
    active = int((df["active"].astype(str).str.lower() == "true").sum())
    return " ".join([str(len(df))] + sums + [str(active)])


def read_csv(path):
    return pd.read_csv(path)


def read_json(path):
    return pd.read_json(path, orient="records")


def read_task(name, reader):
    def make(data):
        return keep_result(lambda: reader(os.path.join(data, name)), checks)
    return make


def write_task(name, reader, out_name, writer):
    def make(data):
        df = reader(os.path.join(data, name))
        out = os.path.join(data, out_name)
        return lambda: writer(df, out), lambda: checks(reader(out))
    return make


run_tasks({
    "read_csv": read_task("mixed.csv", read_csv),
    "read_json": read_task("records.json", read_json),
    "write_csv": write_task("mixed.csv", read_csv, "mixed.pandas.csv", lambda df, out: df.to_csv(out, index=False)),
    "write_json": write_task("records.json", read_json, "records.pandas.json",
                             lambda df, out: df.to_json(out, orient="records", indent=2)),
})
