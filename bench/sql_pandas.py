"""pandas on the work of bench/sql.cpp: to_sql and read_sql of the same table through SQLAlchemy.

Usage: sql_pandas.py <sqlite-folder> [<postgres connection string>]. Prints each task's milliseconds.
SQL_ROWS sets the number of rows (default one million).
"""
import os
import sys
import time

import numpy as np
import pandas as pd
import sqlalchemy


def sample(n):
    i = np.arange(n, dtype=np.int64)
    return pd.DataFrame({
        "id": i,
        "x": i * 0.5,
        "s": ["name%d" % (k % 1000) for k in range(n)],
        "b": i % 3 == 0,
        "y": (i % 97) / 7.0,
    })


def timed(label, fn):
    start = time.perf_counter()
    result = fn()
    print(f"pandas {label:<16} {(time.perf_counter() - start) * 1000:10.0f} ms")
    return result


def run(label, engine, df):
    timed("to_sql " + label, lambda: df.to_sql("bench_pandas", engine, if_exists="replace", index=False))
    back = timed("read_sql " + label, lambda: pd.read_sql("SELECT * FROM bench_pandas", engine))
    assert len(back) == len(df)


def main():
    n = int(os.environ.get("SQL_ROWS", "1000000"))
    df = sample(n)
    run("sqlite", sqlalchemy.create_engine("sqlite:///" + os.path.join(sys.argv[1], "pandas-bench.db")), df)
    if len(sys.argv) > 2:
        try:
            import psycopg2  # noqa: F401
        except ImportError:
            print("pandas postgres: psycopg2 not installed, skipped")
            return
        host = dict(kv.split("=", 1) for kv in sys.argv[2].split())["host"]
        run("postgres", sqlalchemy.create_engine("postgresql+psycopg2://postgres@/postgres?host=" + host), df)


if __name__ == "__main__":
    main()
