#!/usr/bin/env python3
"""Counts the results of the test programs run under Wine from their GoogleTest XML reports.

  test-summary.py RESULTS_FOLDER

RESULTS_FOLDER holds, for each program NAME, NAME.xml (its report, when it wrote one), NAME.log
(what it printed) and NAME.exit (its exit code). A program that wrote no report (it crashed or
hung) is counted from what it printed: each test it ended, and the one it was running, failed. One
that ended with a failure code while its report shows none counts as one failed test. Prints each failure with its
first lines, then one line "N passed, N failed, N skipped"; exits 1 when one failed."""

import glob
import os
import sys
import xml.etree.ElementTree as ElementTree

FIRST_LINES = 6


def from_log(name, log, code):
    """(passed, skipped) and the failures of a program that wrote no report."""
    passed = skipped = 0
    failures = []
    running, lines = None, []
    text = ""
    if os.path.exists(log):
        with open(log, errors="replace") as handle:
            text = handle.read()
    for line in text.splitlines():
        if line.startswith("[ RUN      ] "):
            running, lines = line[13:].strip(), []
        elif running and line.startswith("[       OK ] "):
            passed, running = passed + 1, None
        elif running and line.startswith("[  SKIPPED ] "):
            skipped, running = skipped + 1, None
        elif running and line.startswith("[  FAILED  ] "):
            failures.append((f"{name}: {running}", "\n".join(lines[:FIRST_LINES])))
            running = None
        elif running:
            lines.append(line)
    if running:
        failures.append((f"{name}: {running} (the program ended there, exit {code})",
                         "\n".join(lines[-FIRST_LINES:])))
    elif not failures:
        failures.append((f"{name} (exit {code}, no report)",
                         "\n".join(text.splitlines()[-FIRST_LINES:])))
    return (passed, skipped), failures


def main():
    folder = sys.argv[1]
    passed = failed = skipped = 0
    failures = []
    for exit_file in sorted(glob.glob(os.path.join(folder, "*.exit"))):
        name = os.path.basename(exit_file)[:-len(".exit")]
        with open(exit_file) as handle:
            code = handle.read().strip()
        report = os.path.join(folder, name + ".xml")
        failed_here = 0
        if os.path.exists(report):
            try:
                root = ElementTree.parse(report).getroot()
            except ElementTree.ParseError as error:
                root = None
                failures.append((name, f"its report cannot be read: {error}"))
                failed_here += 1
            for case in root.iter("testcase") if root is not None else []:
                full = f"{name}: {case.get('classname')}.{case.get('name')}"
                problems = case.findall("failure") + case.findall("error")
                if problems:
                    failed_here += 1
                    text = "\n".join(problem.get("message") or problem.text or ""
                                     for problem in problems)
                    failures.append((full, "\n".join(text.splitlines()[:FIRST_LINES])))
                elif case.get("result") == "skipped" or case.get("status") == "notrun":
                    skipped += 1
                else:
                    passed += 1
        else:
            counts, log_failures = from_log(name, os.path.join(folder, name + ".log"), code)
            passed += counts[0]
            skipped += counts[1]
            failed_here += len(log_failures)
            failures.extend(log_failures)
        if failed_here == 0 and code != "0":
            failed_here = 1
            log = os.path.join(folder, name + ".log")
            tail = ""
            if os.path.exists(log):
                with open(log, errors="replace") as handle:
                    tail = "\n".join(handle.read().splitlines()[-FIRST_LINES:])
            failures.append((f"{name} (exit {code}, no failure in its report)", tail))
        failed += failed_here
    for title, text in failures:
        print(f"FAILED {title}")
        for line in text.splitlines():
            print(f"    {line}")
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
