#!/usr/bin/env python3
"""How quenbrook-cli's show, export and groups compare with the floor and with
the tools a user would reach for, measured in one run on one machine.

    bench/cli-ratios.py [--build build] [--cli PROGRAM] [--rows 100000,1000000] [--rounds 3]

For each size a results file is made by build/bench/make_results_file in a
folder of its own. Every figure is the processor time (user + system) of a
program's run; a ratio is the median over the rounds of the ratio of a run to
the run of its reference made right beside it (paired runs, so that a busy
neighbour on the machine weighs on both alike). References: a plain read of the
file (cat > /dev/null), GNU sort in the C locale and sqlite3 on the rows that
show prints, and a short script doing the modifier grouping's word lookup.
Memory is the peak resident size over the results file's size.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

# The modifier lookup of `groups --by modifier` as a user would script it: the
# first of the language's modifier words (questions, prepositions, comparisons)
# that the keyword holds names its group.
MODIFIER_SCRIPT = r'''
import sys
sets = [s.split(",") for s in sys.argv[2:]]
order, words = [], {}
for s in sets:
    for w in s:
        if w not in words:
            words[w] = w
            order.append(w)
with open(sys.argv[1], encoding="utf-8") as f:
    next(f)
    out = []
    for line in f:
        keyword = line.split("\t", 2)[1]
        group = "other"
        for w in keyword.lower().split():
            if w in words:
                group = w
                break
        out.append(keyword + "\t" + group + "\n")
sys.stdout.write("Keyword\tGroup\n" + "".join(out))
'''
MODIFIERS_EN = ["how,what,why,where,when,which,who,will,are,can,is", "for,with,without,to,near,like",
                "vs,versus,or,and,like"]


def run(argv, env, stdout=subprocess.DEVNULL):
    """Processor seconds and peak resident bytes of one run; fails loudly."""
    with tempfile.TemporaryFile() as errors:
        with subprocess.Popen(argv, env=env, stdout=stdout, stderr=errors) as process:
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            sys.exit("%s failed (%d): %s" % (" ".join(argv), process.returncode,
                                             errors.read().decode(errors="replace")))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def paired(subject, reference, env, rounds):
    """The median ratio of paired runs, the subject's least time and its peak memory."""
    ratios, times, peak = [], [], 0
    for _ in range(rounds):
        ref_time, _ = run(reference, env)
        time, memory = run(subject, env)
        ratios.append(time / max(ref_time, 1e-3))
        times.append(time)
        peak = max(peak, memory)
    return statistics.median(ratios), min(times), peak


def measure(build, cli, rows, rounds, folder):
    env = dict(os.environ, LC_ALL="C.UTF-8", XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_CACHE_HOME=os.path.join(folder, "cache"),
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    subprocess.run([os.path.join(build, "bench", "make_results_file"), str(rows)], env=env, check=True)
    results = None
    for root, _, files in os.walk(env["XDG_DATA_HOME"]):
        if "kwsuggestions.bin" in files:
            results = os.path.join(root, "kwsuggestions.bin")
    file_size = os.path.getsize(results)
    shown = os.path.join(folder, "show.tsv")
    with open(shown, "wb") as out:
        run([cli, "show"], env, stdout=out)
    exported = os.path.join(folder, "export.csv")
    cat = ["cat", results]
    c_sort = ["env", "LC_ALL=C", "sort", "-t", "\t", "-k2,2", shown]
    sqlite = ["sqlite3", "-batch", ":memory:", "-cmd", ".mode tabs", "-cmd", ".import %s t" % shown,
              "SELECT * FROM t ORDER BY Keyword"]
    script = [sys.executable, "-c", MODIFIER_SCRIPT, shown] + MODIFIERS_EN
    groups = [cli, "groups", "--language", "en:English"]

    figures = []

    def add(name, subject, reference, reference_name):
        ratio, time, peak = paired(subject, reference, env, rounds)
        figures.append((name, reference_name, ratio, time, peak / file_size))
        print("  %-34s %6.2fx %-22s %8.3f s  %5.2fx file" % (name, ratio, reference_name, time, peak / file_size),
              flush=True)

    print("%d rows, results file %.1f MB" % (rows, file_size / 1e6), flush=True)
    add("start (--help)", [cli, "--help"], cat, "cat")
    add("show", [cli, "show"], cat, "cat")
    add("show --limit 10", [cli, "show", "--limit", "10"], cat, "cat")
    add("show --format csv", [cli, "show", "--format", "csv"], cat, "cat")
    add("show --format json", [cli, "show", "--format", "json"], cat, "cat")
    for column in ["Keyword", "Keyword:desc", "Strength", "Count", "Google:desc"]:
        add("show --sort " + column, [cli, "show", "--sort", column], cat, "cat")
    add("show --sort Keyword", [cli, "show", "--sort", "Keyword"], c_sort, "sort (C locale)")
    add("show --sort Keyword", [cli, "show", "--sort", "Keyword"], sqlite, "sqlite3 ORDER BY")
    add("export csv-all (UTF-8)", [cli, "export", "--encoding", "utf-8", "csv-all", exported],
        [cli, "show", "--format", "csv"], "show --format csv")
    add("export csv-all (UTF-16)", [cli, "export", "csv-all", exported], [cli, "show", "--format", "csv"],
        "show --format csv")
    add("groups --by modifier", groups + ["--by", "modifier"], script, "modifier script")
    add("groups --by words", groups + ["--by", "words"], cat, "cat")
    return {name + " / " + ref: time for name, ref, _, time, _ in figures}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--cli", help="the quenbrook-cli to measure (default: the build's)")
    parser.add_argument("--rows", default="100000,1000000")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(n) for n in args.rows.split(",")]
    times = []
    for rows in sizes:
        with tempfile.TemporaryDirectory(prefix="cli-ratios-") as folder:
            build = os.path.abspath(args.build)
            cli = os.path.abspath(args.cli) if args.cli else os.path.join(build, "tools", "quenbrook-cli")
            times.append(measure(build, cli, rows, args.rounds, folder))
    for (small, low), (large, high) in zip(zip(sizes, times), zip(sizes[1:], times[1:])):
        print("time growth from %d to %d rows (%.0fx the rows):" % (small, large, large / small))
        seen = set()
        for key, time in high.items():
            name = key.split(" / ")[0]
            if name not in seen:
                seen.add(name)
                print("  %-34s %6.1fx" % (name, time / max(low[key], 1e-3)))


if __name__ == "__main__":
    main()
