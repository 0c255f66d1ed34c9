#!/usr/bin/env python3
"""Prints the ratio of each benchmark row to its reference, from the JSON
report of a Google Benchmark run (see scripts/bench for the naming rules)."""
import json
import sys


def row_key(name, side):
    """("Json_Parse", "/64") for "Json_Parse_Project/64" and side "Project"."""
    head, _, args = name.partition("/")
    suffix = "_" + side
    if not head.endswith(suffix):
        return None
    return head[: -len(suffix)], args


def second_reference(name):
    """(("Epk", ""), "durable") for "Epk_DurableReference": a row's further
    reference, beside its plain "_Reference"; None for any other name."""
    head, _, args = name.partition("/")
    row, _, side = head.rpartition("_")
    label = side[: -len("Reference")]
    if not row or not side.endswith("Reference") or not label:
        return None
    return (row, args), label.lower()


def nanoseconds(benchmark):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[benchmark.get("time_unit", "ns")]
    return benchmark["real_time"] * scale


def cpu_nanoseconds(benchmark):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[benchmark.get("time_unit", "ns")]
    return benchmark["cpu_time"] * scale


def real_nanoseconds(benchmark):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[benchmark.get("time_unit", "ns")]
    return benchmark["real_time"] * scale


def target_text(benchmark, ratio):
    """", target at most 1.20: met" for a row with a "target_ratio" counter
    (below it, when "target_strict" is set); "" for a row without."""
    target = benchmark.get("target_ratio")
    if not target:
        return ""
    strict = bool(benchmark.get("target_strict"))
    met = ratio < target if strict else ratio <= target
    return f", target {'below' if strict else 'at most'} {target:.2f}: {'met' if met else 'not met'}"


def duration(ns):
    """Nanoseconds as text, in ns below a microsecond (sampling rows), else in µs."""
    return f"{ns:.1f} ns" if ns < 1e3 else f"{ns / 1e3:,.1f} µs"


def main(path):
    with open(path) as f:
        runs = [b for b in json.load(f).get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
    references = {}
    further = {}
    for b in runs:
        key = row_key(b["name"], "Reference")
        if key:
            references[key] = b
        labelled = second_reference(b["name"])
        if labelled:
            further.setdefault(labelled[0], []).append((labelled[1], b))
    for b in runs:
        key = row_key(b["name"], "Project")
        if key and key in references:
            mine, theirs = nanoseconds(b), nanoseconds(references[key])
            row = key[0] + ("/" + key[1] if key[1] else "")
            print(f"{row}: project {duration(mine)}, reference {duration(theirs)}, ratio {mine / theirs:.2f}")
            # Rows whose two sides write texts of different lengths: the time per byte too.
            my_bytes = b.get("text_bytes")
            their_bytes = references[key].get("text_bytes")
            if my_bytes and their_bytes and my_bytes != their_bytes:
                print(f"{row}: project {my_bytes:,.0f} bytes, reference {their_bytes:,.0f} bytes, "
                      f"ratio per byte {(mine / my_bytes) / (theirs / their_bytes):.2f}")
            for label, other in further.get(key, []):
                theirs = nanoseconds(other)
                print(f"{row}: project {duration(mine)}, {label} reference {duration(theirs)}, "
                      f"ratio {mine / theirs:.2f}")
        ratio = b.get("median_ratio")
        if ratio:
            where = ", each side in a process of its own" if b.get("own_processes") else ""
            print(f"{b['name']}: project {b['project_ms']:.3f} ms, reference {b['reference_ms']:.3f} ms "
                  f"(medians of {b['rounds']:.0f} interleaved rounds{where}), "
                  f"median ratio {ratio:.2f}{target_text(b, ratio)}")
        reference = b.get("reference_ns")
        rate = b.get("items_per_second")
        if reference and rate:
            per_item = 1e9 / rate
            print(f"{b['name']}: {rate:,.0f} items/s, project {per_item / 1e3:.3f} µs each, "
                  f"reference {reference / 1e3:g} µs, ratio {per_item / reference:.2f}")
        period = b.get("period_s")
        if period:
            print(f"{b['name']}: {cpu_nanoseconds(b) / 1e9 / period:.3%} of the {period:g} s period on one core")
        target_ratio = b.get("rss_target_ratio")
        if target_ratio:
            before, peak, after = (b[f"rss_{point}_bytes"] / 2**20 for point in ("before", "peak", "after"))
            print(f"{b['name']}: resident {before:.1f} MiB before, {peak:.1f} MiB at the peak, {after:.1f} MiB after, "
                  f"after/before ratio {after / before:.2f} against a target of {target_ratio:.2f}")
        budget = b.get("budget_s")
        if budget:
            seconds = real_nanoseconds(b) / 1e9
            print(f"{b['name']}: {seconds:.3f} s against a budget of {budget:g} s, ratio {seconds / budget:.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
