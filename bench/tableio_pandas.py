"""pandas on the work of bench/tableio.cpp, one task per process: read_csv, write_csv, read_json, write_json.

Usage: tableio_pandas.py <folder> <task>. Prints the task's seconds and the process's peak memory in MB.
"""
import resource
import sys
import time

import pandas as pd


def main():
    folder, task = sys.argv[1], sys.argv[2]
    csv_path, json_path = f"{folder}/mixed.csv", f"{folder}/records.json"
    if task == "read_csv":
        start = time.perf_counter()
        df = pd.read_csv(csv_path)
        rows = len(df)
    elif task == "write_csv":
        df = pd.read_csv(csv_path)
        rows = len(df)
        start = time.perf_counter()
        df.to_csv(f"{folder}/mixed.pandas.csv", index=False)
    elif task == "read_json":
        start = time.perf_counter()
        df = pd.read_json(json_path, orient="records")
        rows = len(df)
    elif task == "write_json":
        df = pd.read_json(json_path, orient="records")
        rows = len(df)
        start = time.perf_counter()
        df.to_json(f"{folder}/records.pandas.json", orient="records", indent=2)
    else:
        raise SystemExit(f"unknown task {task}")
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"pandas {task:<11} {seconds * 1000:10.0f} ms  peak_rss_MB={peak:.1f} rows={rows}")


if __name__ == "__main__":
    main()
