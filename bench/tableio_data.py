"""Writes the table input/output benchmark files: a CSV of mixed columns and a JSON array of records.

Usage: tableio_data.py <folder> <csv rows> <json rows>
Same seed every run, so both readers always see the same bytes.
"""
import json
import os
import random
import sys

CATEGORIES = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]


def rows(n, rng):
    for i in range(n):
        yield (i, f"user_{rng.randrange(10**7):07d}", round(rng.uniform(0, 10000), 2), rng.randrange(1000),
               "true" if rng.random() < 0.5 else "false", f"2024-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}",
               CATEGORIES[rng.randrange(len(CATEGORIES))], rng.random() * 1000, f"note {rng.randrange(10**6)}, checked ok")


def main():
    folder, csv_rows, json_rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(42)
    with open(os.path.join(folder, "mixed.csv"), "w", newline="") as f:
        f.write("id,name,price,qty,active,date,category,score,note\n")
        buf = []
        for r in rows(csv_rows, rng):
            buf.append(f'{r[0]},{r[1]},{r[2]},{r[3]},{r[4]},{r[5]},{r[6]},{r[7]!r},"{r[8]}"\n')
            if len(buf) >= 100000:
                f.write("".join(buf))
                buf.clear()
        f.write("".join(buf))
    keys = ["id", "name", "price", "qty", "active", "date", "category", "score", "note"]
    records = [dict(zip(keys, r)) for r in rows(json_rows, rng)]
    for rec in records:
        rec["active"] = rec["active"] == "true"
    with open(os.path.join(folder, "records.json"), "w") as f:
        json.dump(records, f, indent=2)


if __name__ == "__main__":
    main()
