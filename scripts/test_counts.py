#!/usr/bin/env python3
"""Counts the tests of one ctest run: passed, failed and skipped tests, not ctest entries.

Usage: test_counts.py JUNIT REPORTS_DIR

JUNIT is ctest's --output-junit file. An entry that ran a group of GoogleTest tests in one
process left a report in REPORTS_DIR named after the entry ('%' and '/' escaped); its tests are
counted one by one from it. Any other entry (a test registered alone, a script) counts as one
test with ctest's verdict. An entry that failed although its report shows no failed test (a
crash, a leak found at exit), that left no report or whose report holds no test counts as one
failed test more.

Prints the failed tests' names, one a line after "failed: ", then "PASSED FAILED SKIPPED".
"""
import json
import os
import sys
import xml.etree.ElementTree as ElementTree


def report_path(reports, entry):
    return os.path.join(reports, entry.replace("%", "%25").replace("/", "%2F") + ".json")


def main():
    junit, reports = sys.argv[1], sys.argv[2]
    passed = failed = skipped = 0
    failures = []
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        entry = case.get("name")
        status = case.get("status")
        entry_failed = status == "fail"
        path = report_path(reports, entry)
        if not os.path.exists(path):
            if status == "run":
                passed += 1
            elif entry_failed:
                failed += 1
                failures.append(entry)
            else:
                skipped += 1
            continue
        with open(path, encoding="utf-8") as file:
            report = json.load(file)
        failed_here = 0
        ran = 0
        for suite in report.get("testsuites", []):
            for test in suite.get("testsuite", []):
                name = suite["name"] + "." + test["name"]
                ran += 1
                if test.get("failures"):
                    failed_here += 1
                    failures.append(name)
                elif test.get("result") == "SKIPPED":
                    skipped += 1
                else:
                    passed += 1
        if ran == 0:
            # A group's filter that matches nothing is a registration fault, never a pass.
            failed_here = 1
            failures.append(entry + " (ran no test)")
        elif entry_failed and failed_here == 0:
            failed_here = 1
            failures.append(entry + " (the program failed after its tests passed)")
        failed += failed_here
    for name in failures:
        print("failed: " + name)
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()
