#!/usr/bin/python3
"""Draws docs/python-plot.png, the README's picture of plan.plot: the OC
curves of two plans with matplotlib, as a user of the package draws them.

    PYTHONPATH=build/python /usr/bin/python3 tools/make_python_plot.py [docs/python-plot.png]
"""
import sys

import matplotlib

matplotlib.use("Agg")

from tirsolek import DoublePlan  # noqa: E402


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "docs/python-plot.png"
    ax = DoublePlan(1, 4, 4, 50, 100).plot("oc", points=101, x_max=0.1)
    DoublePlan(0, 4, 3, 69, 69).plot("oc", points=101, x_max=0.1, ax=ax)
    ax.set_title("OC curves of two double-sampling plans")
    ax.legend()
    ax.figure.set_size_inches(6.4, 4.0)
    # No date or software version in the file, so that it is the same each time.
    ax.figure.savefig(path, dpi=90, bbox_inches="tight", metadata={"Software": None})


if __name__ == "__main__":
    main()
