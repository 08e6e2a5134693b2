"""pandas on the work of bench/peer/sql.cpp: to_sql and read_sql of the same table through SQLAlchemy.

  sql_pandas.py gen DIR                writes the input table "bench_input" once (SQLite file in DIR,
                                       and PostgreSQL when SQL_BENCH_PG names a server)
  sql_pandas.py --task NAME --data DIR runs one task (bench/peer/compare.py)
SQL_ROWS sets the number of rows (default one million).
"""
import os
import sys

import numpy as np
import pandas as pd
import sqlalchemy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import number_text, run_tasks  # noqa: E402


def sample(n):
    i = np.arange(n, dtype=np.int64)
    return pd.DataFrame({
        "id": i,
        "x": i * 0.5,
        "s": ["name%d" % (k % 1000) for k in range(n)],
        "b": i % 3 == 0,
        "y": (i % 97) / 7.0,
    })


def engine(driver, data):
    if driver == "postgres":
        dsn = os.environ.get("SQL_BENCH_PG", "")
        host = dict(kv.split("=", 1) for kv in dsn.split())["host"]
        return sqlalchemy.create_engine("postgresql+psycopg2://postgres@/postgres?host=" + host)
    return sqlalchemy.create_engine("sqlite:///" + os.path.join(data, "bench.db"))


def checks(df):
    sums = [number_text(float(df[c].astype("float64").sum())) for c in ("id", "x", "b", "y")]
    return " ".join([str(len(df))] + sums)


def import_from(driver):
    def make(data):
        e = engine(driver, data)
        last = [None]

        def run():
            last[0] = pd.read_sql("SELECT * FROM bench_input", e)
        return run, lambda: checks(last[0])
    return make


def export_to(driver):
    def make(data):
        e = engine(driver, data)
        df = pd.read_sql("SELECT * FROM bench_input", e)
        if driver == "sqlite":
            df["b"] = df["b"].astype(bool)

        def run():
            df.to_sql("bench_peer", e, if_exists="replace", index=False)
        return run, lambda: checks(pd.read_sql("SELECT * FROM bench_peer", e))
    return make


def gen(data):
    df = sample(int(os.environ.get("SQL_ROWS", "1000000")))
    df.to_sql("bench_input", engine("sqlite", data), if_exists="replace", index=False)
    if os.environ.get("SQL_BENCH_PG"):
        df.to_sql("bench_input", engine("postgres", data), if_exists="replace", index=False)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "gen":
        gen(sys.argv[2])
    else:
        run_tasks({"export_sqlite": export_to("sqlite"), "import_sqlite": import_from("sqlite"),
                   "export_postgres": export_to("postgres"), "import_postgres": import_from("postgres")})
