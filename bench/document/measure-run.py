#!/usr/bin/env python3
"""Runs one shell command and prints one line: wall seconds, CPU seconds of the whole process
tree (every thread, every child waited for) and its peak resident memory in MiB, the sum over
every process of the tree sampled each 2 ms (and never below the largest single process's own
peak). Usage: measure-run.py COMMAND"""
import os
import subprocess
import sys
import time


def tree_rss_pages(root):
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        try:
            with open("/proc/%d/statm" % pid) as statm:
                total += int(statm.read().split()[1])
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/children" % (pid, task)) as children:
                    todo.extend(int(child) for child in children.read().split())
        except OSError:
            pass
    return total


def main():
    page = os.sysconf("SC_PAGE_SIZE")
    start = time.monotonic()
    child = subprocess.Popen(
        ["bash", "-c", sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    )
    peak = 0
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        peak = max(peak, tree_rss_pages(child.pid) * page)
        time.sleep(0.002)
    wall = time.monotonic() - start
    # The command's own usage, with that of every descendant it waited for.
    cpu = usage.ru_utime + usage.ru_stime
    peak = max(peak, usage.ru_maxrss * 1024)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("the command failed: " + sys.argv[1])
    print("%.4f %.4f %.1f" % (wall, cpu, peak / 1048576))


if __name__ == "__main__":
    main()
