#!/usr/bin/env python3
"""Runs benchmark programs, gathers their figures into one table and compares each ratio with
the committed baseline (tools/bench.sh runs it on every bench-* program).

    bench_table.py [--update-baseline] BASELINE OUT_DIR PROGRAM...

A benchmark prints one line per figure. Understood forms:
    what, value, unit, ratio          the ratio may be left empty or "-"
    ratio <what>: value (aim: at most X)  or (aim: at least X)
    <what>: value unit                    optionally followed by "(ratio x ...)" or "ratio N"
    <what>: ... ratio N                   the ratio is the figure
    <what>  value unit  ratio to ... ratio
    <what>  value unit/unit  value unit/unit ...   (rates such as frames/s)
    <what>  value unit
Other lines are kept in the program's output file only. A ratio more than 25 % worse than its
baseline, however both were rounded when printed, is flagged WORSE; a figure the baseline lacks
is flagged new. Each program's whole output lands in OUT_DIR/<program>.txt and the table in
OUT_DIR/results.txt. Exit status 1 when a ratio got worse or a program failed, else 0.
--update-baseline writes the ratios measured now as the new baseline instead of comparing.
"""

import os
import re
import subprocess
import sys

TOLERANCE = 0.25
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


class Measured(float):
    """A number as printed: its text tells how finely it was rounded."""

    def __new__(cls, text):
        value = super().__new__(cls, text)
        value.text = text
        return value

    def half_step(self):
        """Half the last printed digit's step: "0.04" may stand for anything from 0.035 to 0.045."""
        if re.search(r"[eE]", self.text):
            return 0.0
        if "." not in self.text:
            return 0.5
        return 0.5 * 10 ** -len(self.text.split(".")[1])


def number(text):
    text = text.strip()
    return Measured(text) if re.fullmatch(NUMBER, text) else None


def parse_line(line):
    """The figures of one line as (what, value, unit, ratio, better) tuples; better is "lower"
    or "higher"."""
    line = line.strip()
    fields = [f.strip() for f in line.split(",")]
    if len(fields) == 4 and fields[0] and number(fields[1]) is not None:
        ratio = number(fields[3])
        if ratio is not None or fields[3] in ("", "-"):
            # A rate (requests/s, frames/s) is better higher; anything else lower.
            better = "higher" if fields[2].endswith("/s") else "lower"
            return [(fields[0], number(fields[1]), fields[2], ratio, better)]
    m = re.match(r"^(ratio\b[^:]*):\s*(%s)\s*(.*)$" % NUMBER, line, re.IGNORECASE)
    if m:
        better = "higher" if re.search(r"aim:\s*at least", m.group(3)) else "lower"
        value = number(m.group(2))
        return [(m.group(1).strip(), value, "", value, better)]
    m = re.match(r"^([^:]+):\s*(%s)(?!\w)\s*([^\s(]*)(.*)$" % NUMBER, line)
    if m:
        # "(1.20 x bare)" after the figure is its ratio; for a rate (frames/s) higher is better.
        unit = m.group(3).rstrip(",;.")
        r = (re.search(r"\((%s)\s*x\b" % NUMBER, m.group(4)) or
             re.search(r"\bratio[:\s]+(%s)" % NUMBER, m.group(4)))
        better = "higher" if unit.endswith("/s") else "lower"
        return [(m.group(1).strip(), float(m.group(2)), unit, number(r.group(1)) if r else None,
                 better)]
    # "name  1.234 ms  ratio to bare frame 2.50"
    m = re.match(r"^(.*?)\s+(%s)\s+(\S+)\s+ratio\b\D*?(%s)\s*$" % (NUMBER, NUMBER), line)
    if m:
        return [(" ".join(m.group(1).split()), float(m.group(2)), m.group(3), number(m.group(4)),
                 "lower")]
    # "name  12.5 frames/s  3.1 ms CPU/frame": rates after a name, each unit holding a '/'.
    rates = list(re.finditer(r"(?<!\S)(%s)\s+((?:[A-Za-z%%]+\s+)?[A-Za-z%%]+/[A-Za-z%%]+)" % NUMBER,
                             line))
    if rates and ":" not in line and line[:rates[0].start()].strip():
        what = " ".join(line[:rates[0].start()].split())
        return [(what, float(r.group(1)), r.group(2), None, "lower") for r in rates]
    # "name: median 1.2 ms, ... (ratio 0.97)": the ratio is the figure.
    m = re.search(r"\bratio[:\s]+(%s)" % NUMBER, line)
    if m and ":" in line[:m.start()]:
        return [(line.split(":", 1)[0].strip(), float(m.group(1)), "", number(m.group(1)), "lower")]
    # "name  0.123 ms" at the end of a line.
    m = re.match(r"^(.*\S)\s+(%s)\s+([A-Za-z%%][A-Za-z%%/]*)$" % NUMBER, line)
    if m and ":" not in line:
        return [(" ".join(m.group(1).split()), float(m.group(2)), m.group(3), None, "lower")]
    return []


def show(value):
    return "%.0f" % value if abs(value) >= 10000 else "%.4g" % value


def read_baseline(path):
    """{(bench, what): (ratio, better)} from lines "bench<TAB>what<TAB>ratio<TAB>better"."""
    baseline = {}
    if not os.path.exists(path):
        return baseline
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 3 and number(parts[2]) is not None:
                better = parts[3].strip() if len(parts) > 3 else "lower"
                baseline[(parts[0], parts[1])] = (number(parts[2]), better)
    return baseline


def write_baseline(path, figures):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Ratios of the benchmarks, as tools/bench.sh measured them; tools/bench.sh\n"
                "# --update-baseline rewrites this file. One line each: program, figure, ratio\n"
                "# and whether a lower or a higher ratio is better (edit that column if needed).\n")
        for bench, what, value, unit, ratio, better in figures:
            if ratio is not None:
                f.write("%s\t%s\t%s\t%s\n" % (bench, what, getattr(ratio, "text", ratio), better))


def step(value):
    return value.half_step() if isinstance(value, Measured) else 0.0


def compare(ratio, better, base):
    """The flag of a measured ratio against its baseline, and the change in percent. A ratio is
    worse only when it is, however its printed digits and the baseline's were rounded."""
    base_ratio, base_better = base
    better = base_better or better
    if better == "higher":
        worse = ratio + step(ratio) < (base_ratio - step(base_ratio)) * (1 - TOLERANCE)
    else:
        worse = ratio - step(ratio) > (base_ratio + step(base_ratio)) * (1 + TOLERANCE)
    change = "%+.0f %%" % (100 * (ratio - base_ratio) / abs(base_ratio)) if base_ratio else ""
    return ("WORSE" if worse else "ok"), change


def run(program, out_dir):
    name = os.path.basename(program)
    try:
        # Run in the program's own folder: a benchmark may find its data relative to where it
        # was built.
        program = os.path.abspath(program)
        result = subprocess.run([program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", cwd=os.path.dirname(program))
        output, status = result.stdout, result.returncode
    except OSError as error:
        output, status = str(error) + "\n", -1
    with open(os.path.join(out_dir, name + ".txt"), "w", encoding="utf-8") as f:
        f.write(output)
    return output, status


def format_table(rows):
    header = ("program", "figure", "value", "unit", "ratio", "baseline", "change", "flag")
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    lines = []
    for r in [header] + rows:
        lines.append("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    lines.insert(1, "  ".join("-" * w for w in widths))
    return "\n".join(lines) + "\n"


def main(argv):
    update = "--update-baseline" in argv
    args = [a for a in argv if a != "--update-baseline"]
    if len(args) < 3:
        sys.stderr.write(__doc__)
        return 2
    baseline_path, out_dir, programs = args[0], args[1], args[2:]
    os.makedirs(out_dir, exist_ok=True)
    baseline = read_baseline(baseline_path)

    rows, figures, bad = [], [], []
    seen = set()
    for program in programs:
        bench = os.path.basename(program)
        print("running %s" % bench, flush=True)
        output, status = run(program, out_dir)
        if status != 0:
            bad.append(bench)
            rows.append((bench, "(program failed with status %d)" % status, "", "", "", "", "",
                         "FAILED"))
        for figure in (f for line in output.splitlines() for f in parse_line(line)):
            what, value, unit, ratio, better = figure
            figures.append((bench, what, value, unit, ratio, better))
            seen.add((bench, what))
            base, change, flag = "", "", ""
            if ratio is not None:
                if (bench, what) in baseline:
                    base = "%.4g" % baseline[(bench, what)][0]
                    flag, change = compare(ratio, better, baseline[(bench, what)])
                    if flag == "WORSE":
                        bad.append("%s: %s" % (bench, what))
                else:
                    flag = "new"
            rows.append((bench, what, show(value), unit,
                         "" if ratio is None else "%.4g" % ratio, base, change, flag))
    ran = {os.path.basename(p) for p in programs}
    for (bench, what), (ratio, _) in sorted(baseline.items()):
        if bench in ran and (bench, what) not in seen:
            rows.append((bench, what, "", "", "", "%.4g" % ratio, "", "missing"))

    table = format_table(rows)
    with open(os.path.join(out_dir, "results.txt"), "w", encoding="utf-8") as f:
        f.write(table)
    print()
    print(table, end="")
    print("(table in %s; each program's output beside it)" % os.path.join(out_dir, "results.txt"))
    if update:
        write_baseline(baseline_path, figures)
        print("baseline written to %s" % baseline_path)
        return 1 if any("failed" in r[1] for r in rows) else 0
    if bad:
        print("worse by more than %d %% or failed: %s" % (100 * TOLERANCE, "; ".join(bad)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
