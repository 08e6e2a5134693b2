"""matplotlib (Agg) on the same work as bench/peer/gplot.cpp: a scatter of 1 million points and a
100-bin histogram of 10 million values, each saved as an 8 x 4 inch PNG at 96 dots per inch."""
import os
import struct
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import read_floats, run_tasks  # noqa: E402


def output_path(name):
    return os.path.join(tempfile.gettempdir(), f"gplot-bench-mpl-{os.getpid()}-{name}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    width, height = struct.unpack(">II", head[16:24])
    return f"{width} {height}"


def new_figure(title, xlabel, ylabel):
    fig = plt.figure(figsize=(8, 4), dpi=96)
    ax = fig.add_subplot()
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    return fig, ax


def scatter(data):
    xy = read_floats(os.path.join(data, "normal_2m.f64"))
    n = len(xy) // 2
    out = output_path("scatter.png")

    def run():
        fig, ax = new_figure("Scatter", "x", "y")
        # Red circle outlines of radius 4 points, 1 point wide, as our side draws them.
        ax.scatter(xy[:n], xy[n:], s=64, marker="o", facecolors="none", edgecolors=(1, 0, 0), linewidths=1,
                   label="points")
        ax.legend(loc="upper right")
        fig.savefig(out, dpi=96)
        plt.close(fig)

    def result():
        size = png_size(out)
        os.remove(out)
        return size
    return run, result


def histogram(data):
    values = read_floats(os.path.join(data, "normal_10m.f64"))
    out = output_path("histogram.png")
    counts = [None]

    def run():
        fig, ax = new_figure("Histogram", "value", "count")
        n, _, _ = ax.hist(values, bins=100, color=(0.5, 0.5, 0.5), edgecolor="black", linewidth=1)
        fig.savefig(out, dpi=96)
        plt.close(fig)
        counts[0] = n

    def result():
        size = png_size(out)
        os.remove(out)
        return size + " " + " ".join(str(int(c)) for c in counts[0])
    return run, result


run_tasks({"scatter_1m_png": scatter, "histogram_10m_png": histogram})
