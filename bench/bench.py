#!/usr/bin/env python3
"""Measures the built zerudud launcher and prints one table of figures, each a ratio against a
reference measured in the same run (or, for the 4 KiB scan, the figure of the scan before it
searched by blocks):

  1  launch cost in instructions (callgrind, the launcher's own process) against an empty
     program linked as the launcher is (static PIE), and against /bin/true; the instructions for
     a 4 KiB project without a tag, which the launcher reads through
  2  launch wall time (hyperfine, median) against /bin/true; also with no tool started, and
     with a tiny static tool started (the started tool competes for the processors: on a
     machine without an idle core the launcher waits while it runs), all for information;
     and processor time, the goal: the wall time of a launch includes the tool's start, which
     the scheduler may run before or after the launcher ends, so it flips from run to run
  3  scan time of a large project without a tag, and with the tag on its last line, against
     grep -F -c '<cpu>' on the same warm file; also a variant whose lines hold no '<'; and the
     scan of a 256 MiB project against reading the same file into a 64 KiB buffer, and cat,
     each as the median ratio of many pairs of runs, one of each taken in turn
  4  peak resident memory (/usr/bin/time) for a 1 KiB and a large project
  5  size and imports of the stripped 32-bit Windows executables
  6  how the scan grows: projects of 1 MiB, 16 MiB, 256 MiB and 1 GiB without a tag, time per
     MiB against cat's, and the peak resident memory

It works in three steps: stage() writes the projects and builds the small reference programs,
measure() takes every figure, and rows() turns the figures into the table's rows, each with its
reference and goal, which render() prints. bench/run builds the programs, then runs this with
their build folders. A full run fails (status 1) when a figure misses its goal; a smoke run only
shows that every step still works, so its rows with a goal say "smoke" instead of a verdict. The
generated files live in a fresh folder under $TMPDIR (or /tmp), removed at the end. Only
Python's standard library is used.
"""

import argparse
import datetime
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Sequence, Tuple

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

LINE_BYTES = 80  # every line of a generated project: 79 characters and a line feed
BLOCK_LINES = 13107  # the generated text repeats after this many lines (just under 1 MiB)
SMALL_PROJECT = 1 * KIB
FOUR_KIB_PROJECT = 4 * KIB
READ_PROJECT = 256 * MIB  # the project that the scan reads against a plain read loop
TAG_LINE = "    <device><cpu>PEXO</cpu><core>0</core></device>".ljust(LINE_BYTES - 1)

RSS_LIMIT_KIB = 2048
EXTRA_PAGES_LIMIT_KIB = 64
# The stripped i686 programs: the launcher at most 64 KiB; zerudud-check, the explainer, which a
# double-click never starts, at most 128 KiB, for the whole report and the registry reads of its
# Double-click part (as tests/windows/check_exe.sh allows).
EXE_LIMIT_BYTES = {"zerudud": 65536, "zerudud-check": 131072}
# The launcher's instructions for the 4 KiB project without a tag when the scan still searched
# for each '<' on its own (commit b63f51e, 2026-12-12, Debian 12's glibc); the block search
# must not cost more.
BYTEWISE_SCAN_4KIB_IR = 68769

# The reference programs of rows 1 and 3d, built as the launcher is linked (static PIE): an
# empty program, and one that reads a file through the same 64 KiB buffer as the launcher.
EMPTY_PROGRAM = "int main() { return 0; }\n"
READ_LOOP_PROGRAM = """
#include <fcntl.h>
#include <unistd.h>
static char buffer[64 * 1024];
int main(int argc, char** argv) {
  int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0) return 2;
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
"""
STATIC_PIE_FLAGS = ["-O2", "-fPIE", "-static-pie", "-Wl,-z,relro,-z,now"]


@dataclass(frozen=True)
class Mode:
    name: str
    big: int  # bytes of each large project, before rounding down to whole lines
    read_project: int  # bytes of the project read against the read loop
    series: Tuple[int, ...]  # the project sizes of rows 6
    launch_runs: Tuple[str, ...]
    launch_rounds: int
    scan_runs: Tuple[str, ...]
    read_pairs: int  # the pairs of runs whose ratios give rows 3d and 3e
    rss_runs: int


MODES = {
    "full": Mode("full", GIB, READ_PROJECT, (MIB, 16 * MIB, 256 * MIB, GIB),
                 launch_runs=("--warmup", "20", "--runs", "300"), launch_rounds=5,
                 scan_runs=("--warmup", "2", "--runs", "10"), read_pairs=101, rss_runs=9),
    "smoke": Mode("smoke", MIB, MIB, (MIB,),
                  launch_runs=("--warmup", "0", "--runs", "1"), launch_rounds=1,
                  scan_runs=("--warmup", "0", "--runs", "1"), read_pairs=1, rss_runs=1),
}


class BenchError(Exception):
    """A step that did not do what it must; the run stops with status 1."""


def note(message: str) -> None:
    print(f"bench: {message}", file=sys.stderr, flush=True)


def output_of(argv: Sequence[str]) -> str:
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout


# ---- build facts, from CMake's and binutils' own output ------------------------------------

def compile_flags(build_dir: str, source_suffix: str) -> str:
    """The flags one source file was compiled with, from compile_commands.json: the command
    without the compiler, the include folders, the output and the input."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        if entry["file"].endswith(source_suffix):
            words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
            break
    else:
        raise BenchError(f"{source_suffix} is not in {build_dir}/compile_commands.json")
    return " ".join(only_flags(words[1:], ("-o", "-c", "-I", "-isystem", "-iquote")))


def only_flags(words: Sequence[str], with_argument: Sequence[str]) -> List[str]:
    """The options among `words`, without include folders and without the options in
    `with_argument` and their arguments."""
    flags = []
    words = iter(words)
    for word in words:
        if word in with_argument:
            next(words, None)
        elif word.startswith("-") and not word.startswith("-I"):
            flags.append(shlex.quote(word) if " " in word else word)
    return flags


def link_flags(build_dir: str, target: str) -> str:
    """The flags of a target's link step: the last command ninja runs for it (the build files
    that CMake wrote), without its output and the files it links."""
    commands = output_of(["ninja", "-C", build_dir, "-t", "commands", target]).splitlines()
    if not commands:
        return f"(unknown: no commands for {target})"
    # CMake writes the link as ": && COMPILER FLAGS ... -o OUTPUT ... && :".
    parts = [part for part in commands[-1].split(" && ") if " -o " in part]
    if not parts:
        return f"(unknown: no link command for {target})"
    link = shlex.split(parts[0])
    return " ".join(only_flags(link[1:], ("-o",))) or "(none)"


def elf_linkage(path: str) -> str:
    """How an ELF executable is linked, in the words of file(1), from readelf's headers: with a
    program interpreter it is dynamically linked, else static-pie when position independent."""
    headers = output_of(["readelf", "--file-header", "--program-headers", "--wide", path])
    if "Requesting program interpreter" in headers:
        return "dynamically linked"
    for line in headers.splitlines():
        if line.strip().startswith("Type:"):
            return "static-pie linked" if "DYN" in line else "statically linked"
    return "unknown linkage"


# ---- step 1 helpers: the projects ---------------------------------------------------------

def register_text(lines: int, plain: bool) -> bytes:
    """XML-like register description text, each line 79 characters and a line feed, the way a
    device project file reads: several '<' on most lines, no processor tag. With plain, the same
    words come without any '<', '>' or '/'."""
    out = []
    for i in range(lines):
        n, r = i % 9, i // 9
        if n == 0:
            s = "    <register><name>CTRL_%05d</name><offset>0x%04X</offset>" % (r, (r * 4) % 65536)
        elif n == 1:
            s = "      <description>Control register %d of block %d</description>" % (r, r % 64)
        elif n == 2:
            s = "      <size>32</size><access>read-write</access><reset>0x%04X%04X</reset>" % (
                (r * 40503) % 65536, (r * 2731) % 65536)
        elif n == 3:
            s = "      <fields>"
        elif n == 4:
            s = "        <field><name>EN%d</name><lsb>%d</lsb><width>1</width></field>" % (
                r % 10, r % 32)
        elif n == 5:
            s = "        <field><name>MODE</name><lsb>%d</lsb><width>3</width></field>" % (
                (r + 1) % 29)
        elif n == 6:
            s = "      </fields>"
        elif n == 7:
            s = "      <!-- checksum %04x%04x, generated for the launcher benchmark -->" % (
                (r * 7919) % 65536, (r * 104729) % 65536)
        else:
            s = "    </register>"
        if plain:
            s = s.translate(str.maketrans("<>/", "   "))
        out.append(s.ljust(LINE_BYTES - 1)[:LINE_BYTES - 1] + "\n")
    return "".join(out).encode("ascii")


def write_project(path: str, size: int, block: bytes, with_tag: bool) -> None:
    """`size` bytes, rounded down to whole lines, of the block repeated; with_tag puts the tag on
    the last line in place of the text."""
    total = size // LINE_BYTES * LINE_BYTES
    with open(path, "wb") as f:
        left = total
        while left > 0:
            piece = block[:left]
            f.write(piece)
            left -= len(piece)
        if with_tag:
            f.seek(total - LINE_BYTES)
            f.write((TAG_LINE + "\n").encode("ascii"))


def write_launch_project(path: str, device_line: str) -> None:
    with open(path, "w", encoding="ascii") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<project name="blink" version="2">\n'
                f"{device_line}\n"
                "  <file>main.c</file>\n"
                "</project>\n")


def expect_status(want: int, argv: Sequence[str], stderr_allowed: bool = False) -> None:
    """Every measured command must do what it is meant to before it is timed."""
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    shown = " ".join(argv)
    err = done.stderr[:300].decode(errors="replace")
    if done.returncode != want:
        raise BenchError(f"'{shown}' exited with {done.returncode}, expected {want}: {err}")
    if done.stderr and not stderr_allowed:
        raise BenchError(f"'{shown}' wrote to stderr: {err}")


# ---- step 2 helpers: the measurements -----------------------------------------------------

def instructions(prefix: str, argv: Sequence[str]) -> Tuple[int, str]:
    """Instructions of one process, counted from its first one (the dynamic loader's, if it has
    one), and callgrind's file. No --trace-children, so a started tool is not counted; valgrind
    becomes the process it runs, so %p in the file name is the pid it was started as."""
    with open(prefix + ".log", "wb") as log:
        process = subprocess.Popen(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={prefix}.%p", *argv],
            stdout=subprocess.DEVNULL, stderr=log)
        process.wait()
    out = f"{prefix}.{process.pid}"
    if not os.path.exists(out):
        with open(prefix + ".log", encoding="utf-8", errors="replace") as log:
            sys.stderr.write(log.read())
        raise BenchError(f"callgrind wrote no {out}")
    # The file's "summary:" line holds the total of each event, Ir first; "totals:" the same
    # where there is no summary.
    totals = {}
    with open(out, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("summary", "totals") and rest.split():
                totals.setdefault(key, int(rest.split()[0]))
    if not totals:
        raise BenchError(f"{out} has no summary or totals line")
    return totals.get("summary", totals.get("totals")), out


Command = Tuple[str, List[str]]


def timed(json_file: str, options: Sequence[str], commands: Sequence[Command]) -> Dict[str, dict]:
    """hyperfine without a shell, its results by command name. `-i` because a project without a
    tag ends with status 1 (checked beforehand, so no failure can hide behind it)."""
    argv = ["hyperfine", "-N", "-i", "--style", "none", "--export-json", json_file, *options]
    for name, command in commands:
        argv += ["-n", name, " ".join(shlex.quote(word) for word in command)]
    with open(json_file + ".log", "w+b") as log:
        if subprocess.run(argv, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
            log.seek(0)
            sys.stderr.write(log.read().decode(errors="replace"))
            raise BenchError("hyperfine failed")
    with open(json_file, encoding="utf-8") as f:
        return {result["command"]: result for result in json.load(f)["results"]}


def lower_median(values: Sequence[float]):
    ordered = sorted(values)
    return ordered[(len(ordered) + 1) // 2 - 1]


def wall_median(result: dict) -> float:
    return result["median"]


def processor_time(result: dict) -> float:
    """Mean user plus mean system time."""
    return result["user"] + result["system"]


def paired_ratios(pairs: int, argv: Sequence[str], references: Dict[str, Sequence[str]]
                  ) -> Dict[str, float]:
    """The median, over `pairs` pairs of runs, of the wall time of `argv` divided by that of
    each reference, run right after it (before it in every other pair): a load that comes and
    goes falls on both runs of a pair alike, so the ratio holds where the times do not."""
    def wall(command: Sequence[str]) -> float:
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start

    ratios: Dict[str, List[float]] = {name: [] for name in references}
    for number in range(pairs):
        for name, reference in references.items():
            if number % 2 == 0:
                measured, against = wall(argv), wall(reference)
            else:
                against, measured = wall(reference), wall(argv)
            ratios[name].append(measured / against)
    return {name: lower_median(values) for name, values in ratios.items()}


def warm(path: str) -> None:
    """Reads a file into the page cache; nothing is dropped from it afterwards."""
    buffer = bytearray(MIB)
    with open(path, "rb", buffering=0) as f:
        while f.readinto(buffer):
            pass


def memory_use(launcher: str, project: str, runs: int, scratch: str,
               want: int = 0) -> Tuple[int, int]:
    """The launcher alone (the tool it starts is not waited for, so it is not counted): the
    largest maximum resident set of a few runs in KiB, and the median count of minor page
    faults. Linux keeps a process's resident page counts per CPU and adds them up in batches (of
    32 pages, 128 KiB, on small machines), so the maximum resident set it reports can lag behind
    the truth by up to a batch per CPU and counter. The difference between a small and a large
    project lies in pages of the launcher's own buffers, each of which costs exactly one minor
    fault when first touched, so the fault counts give that difference exactly."""
    report = os.path.join(scratch, "time.txt")
    samples = []
    for _ in range(runs):
        done = subprocess.run(["/usr/bin/time", "-f", "%M %R", "-o", report, launcher, project],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != want:
            raise BenchError(f"{launcher} {project} exited with {done.returncode} under "
                             f"/usr/bin/time, expected {want}")
        with open(report, encoding="ascii") as f:
            rss, faults = (int(word) for word in f.read().split()[-2:])
        samples.append((rss, faults))
    return max(rss for rss, _ in samples), lower_median([faults for _, faults in samples])


def dll_imports(objdump_text: str) -> List[Tuple[str, List[str]]]:
    """The DLLs of an `objdump -p` report and the names imported from each, in order."""
    dlls: List[Tuple[str, List[str]]] = []
    inside = False
    for line in objdump_text.splitlines():
        words = line.split()
        if "DLL Name:" in line:
            dlls.append((words[2], []))
            inside = False
        elif dlls and "Hint/Ord" in line:
            inside = True
        elif inside and len(words) >= 3:
            dlls[-1][1].append(words[2])
        elif inside and not words:
            inside = False
    return dlls


def fold(line: str, width: int) -> List[str]:
    """Breaks a line after its last blank within `width` characters, as fold -s does."""
    pieces = []
    while len(line) > width:
        cut = line.rfind(" ", 0, width) + 1 or width
        pieces.append(line[:cut])
        line = line[cut:]
    return pieces + [line]



# ---- step 1: stage the inputs -------------------------------------------------------------

@dataclass
class Staged:
    """The programs and projects that measure() runs, all under the scratch folder."""
    launcher: str  # the release launcher, its settings beside it: every family starts /bin/true
    tiny_launcher: str  # the same, set up to start a tiny static tool
    empty_program: str  # static PIE, as the launcher: the floor of a program's start-up
    read_loop: str  # reads a file through a 64 KiB buffer, static PIE
    launch_project: str  # a few lines, the tag among them
    launch_notag: str  # the same without the tag
    small_tagged: str  # 1 KiB, the tag on its last line
    four_kib: str  # 4 KiB without a tag
    big_notag: str
    big_tagged: str
    big_plain: str  # no '<' in its lines
    read_project: str  # the project of row 3d, without a tag
    series: List[Tuple[int, str]]  # the projects of rows 6: size, path
    xml_block: bytes  # the text that the projects repeat


def build_program(source: str, output: str) -> None:
    done = subprocess.run(["g++", *STATIC_PIE_FLAGS, "-x", "c++", "-", "-o", output],
                          input=source.encode("ascii"))
    if done.returncode != 0:
        raise BenchError(f"cannot build {os.path.basename(output)}")


def write_settings(folder: str, tool: str) -> None:
    with open(os.path.join(folder, "ZERUDUD.ini"), "w", encoding="ascii") as f:
        f.write("".join(f"ZUD_OVOD_{family} = {tool}\n" for family in ("TOLV", "MUK", "PEXO")))


def stage(mode: Mode, launcher_binary: str, scratch: str) -> Staged:
    # The large projects and the series are kept at once; the series' largest is the large
    # project without a tag.
    need_kib = (3 * mode.big + mode.read_project + sum(mode.series[:-1])) // KIB + 64 * 1024
    stat = os.statvfs(scratch)
    free_kib = stat.f_bavail * stat.f_frsize // KIB
    if free_kib < need_kib:
        raise BenchError(f"{scratch} has {free_kib // 1024} MiB free, the projects need "
                         f"{need_kib // 1024} MiB (set TMPDIR)")

    folder = os.path.join(scratch, "launcher")
    os.mkdir(folder)
    launcher = os.path.join(folder, "zerudud")
    shutil.copy2(launcher_binary, launcher)
    write_settings(folder, "/bin/true")

    # The same launcher set up to start a tiny statically linked tool instead, which has next to
    # nothing to do once started, so that less of the tool's own start-up competes with the
    # launcher for the processors.
    tiny_folder = os.path.join(scratch, "launcher-tiny")
    os.mkdir(tiny_folder)
    tiny_launcher = os.path.join(tiny_folder, "zerudud")
    shutil.copy2(launcher_binary, tiny_launcher)
    tiny_tool = os.path.join(tiny_folder, "tiny-tool")
    build_program(EMPTY_PROGRAM, tiny_tool)
    write_settings(tiny_folder, tiny_tool)

    empty_program = os.path.join(scratch, "empty")
    read_loop = os.path.join(scratch, "read-64k")
    build_program(EMPTY_PROGRAM, empty_program)
    build_program(READ_LOOP_PROGRAM, read_loop)

    note(f"writing the projects under {scratch}")
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    launch_project, launch_notag = path("launch.xml"), path("launch-notag.xml")
    write_launch_project(launch_project, TAG_LINE)
    write_launch_project(launch_notag, "    <device><core>0</core></device>")
    xml_block = register_text(BLOCK_LINES, plain=False)
    plain_block = register_text(BLOCK_LINES, plain=True)
    staged = Staged(launcher, tiny_launcher, empty_program, read_loop, launch_project,
                    launch_notag, path("small.xml"), path("4k.xml"), path("notag.xml"),
                    path("tagged.xml"), path("plain.txt"), path("read.xml"), [], xml_block)
    write_project(staged.small_tagged, SMALL_PROJECT, xml_block, with_tag=True)
    write_project(staged.four_kib, FOUR_KIB_PROJECT, xml_block, with_tag=False)
    write_project(staged.big_notag, mode.big, xml_block, with_tag=False)
    write_project(staged.big_tagged, mode.big, xml_block, with_tag=True)
    write_project(staged.big_plain, mode.big, plain_block, with_tag=False)
    write_project(staged.read_project, mode.read_project, xml_block, with_tag=False)
    for size in mode.series:
        if size == mode.big:
            staged.series.append((size, staged.big_notag))
        else:
            staged.series.append((size, path(f"series-{size // MIB}m.xml")))
            write_project(staged.series[-1][1], size, xml_block, with_tag=False)

    # Every measured command must do what it is meant to before it is measured.
    grep = ["grep", "-F", "-c", "<cpu>"]
    for want, argv in ((0, [launcher, launch_project]), (1, [launcher, launch_notag]),
                       (0, [tiny_launcher, launch_project]), (0, [launcher, staged.small_tagged]),
                       (1, [launcher, staged.four_kib]), (1, [launcher, staged.big_notag]),
                       (0, [launcher, staged.big_tagged]), (1, [launcher, staged.big_plain]),
                       (1, [launcher, staged.read_project]), (0, [read_loop, staged.read_project]),
                       (0, [empty_program]), (0, ["/bin/true"])):
        expect_status(want, argv)
    for want, project in ((1, staged.big_notag), (0, staged.big_tagged), (1, staged.big_plain)):
        expect_status(want, grep + [project], stderr_allowed=True)
    return staged


# ---- step 2: measure ----------------------------------------------------------------------

@dataclass
class Measured:
    ir: Dict[str, int] = field(default_factory=dict)  # instructions by program
    launcher_callgrind: str = ""  # callgrind's file of the launch
    launch: Dict[str, float] = field(default_factory=dict)  # seconds by command and figure
    scans: Dict[str, Tuple[float, float]] = field(default_factory=dict)  # zerudud, reference
    read: Dict[str, float] = field(default_factory=dict)  # zerudud, read loop, cat
    read_ratios: Dict[str, float] = field(default_factory=dict)  # paired: read loop, cat
    memory: Dict[str, Tuple[int, int]] = field(default_factory=dict)  # KiB, minor faults
    series: List[Tuple[int, float, float, int]] = field(default_factory=list)  # size, s, cat s, KiB
    exe_sizes: Dict[str, int] = field(default_factory=dict)
    imports: List[Tuple[str, List[str]]] = field(default_factory=list)


def measure(mode: Mode, staged: Staged, windows_dir: Optional[str], scratch: str) -> Measured:
    m = Measured()
    launcher = staged.launcher

    note("counting instructions")
    m.ir["zerudud"], m.launcher_callgrind = instructions(
        os.path.join(scratch, "callgrind.zerudud"), [launcher, staged.launch_project])
    m.ir["4k"], _ = instructions(os.path.join(scratch, "callgrind.4k"),
                                 [launcher, staged.four_kib])
    m.ir["empty"], _ = instructions(os.path.join(scratch, "callgrind.empty"),
                                    [staged.empty_program])
    m.ir["true"], _ = instructions(os.path.join(scratch, "callgrind.true"), ["/bin/true"])

    # The launch is timed in rounds that take the commands in turn, the order reversed every
    # other round, so that a load coming and going on the machine falls on all of them alike;
    # each figure is the median of its round medians.
    note("timing the launch")
    launch_commands: List[Command] = [
        ("zerudud", [launcher, staged.launch_project]),
        ("true", ["/bin/true"]),
        ("zerudud-notag", [launcher, staged.launch_notag]),
        ("zerudud-tiny", [staged.tiny_launcher, staged.launch_project]),
    ]
    rounds = []
    for number in range(mode.launch_rounds):
        order = launch_commands if number % 2 == 0 else launch_commands[::-1]
        rounds.append(timed(os.path.join(scratch, f"launch.{number}.json"), mode.launch_runs,
                            order))

    def over_rounds(figure: Callable[[dict], float], name: str) -> float:
        return lower_median([figure(results[name]) for results in rounds])

    for name, _ in launch_commands:
        m.launch[name] = over_rounds(wall_median, name)
    m.launch["cpu zerudud"] = over_rounds(processor_time, "zerudud")
    m.launch["cpu true"] = over_rounds(processor_time, "true")

    note("timing the scans")
    grep = ["grep", "-F", "-c", "<cpu>"]
    for key, project in (("notag", staged.big_notag), ("tagged", staged.big_tagged),
                         ("plain", staged.big_plain)):
        warm(project)
        results = timed(os.path.join(scratch, f"scan-{key}.json"), mode.scan_runs,
                        [("zerudud", [launcher, project]), ("grep", grep + [project])])
        m.scans[key] = (wall_median(results["zerudud"]), wall_median(results["grep"]))
    warm(staged.read_project)
    results = timed(os.path.join(scratch, "read.json"), mode.scan_runs,
                    [("zerudud", [launcher, staged.read_project]),
                     ("read", [staged.read_loop, staged.read_project]),
                     ("cat", ["cat", staged.read_project])])
    m.read = {name: wall_median(result) for name, result in results.items()}
    m.read_ratios = paired_ratios(mode.read_pairs, [launcher, staged.read_project],
                                  {"read": [staged.read_loop, staged.read_project],
                                   "cat": ["cat", staged.read_project]})

    note("timing the series")
    for size, project in staged.series:
        warm(project)
        results = timed(os.path.join(scratch, f"series-{size}.json"), mode.scan_runs,
                        [("zerudud", [launcher, project]), ("cat", ["cat", project])])
        rss, _ = memory_use(launcher, project, mode.rss_runs, scratch, want=1)
        m.series.append((size, wall_median(results["zerudud"]), wall_median(results["cat"]), rss))

    note("measuring peak memory")
    m.memory["small"] = memory_use(launcher, staged.small_tagged, mode.rss_runs, scratch)
    m.memory["big"] = memory_use(launcher, staged.big_tagged, mode.rss_runs, scratch)

    # The stripped Windows executables, and what the launcher imports.
    if windows_dir:
        for program in ("zerudud", "zerudud-check"):
            built = os.path.join(windows_dir, program + ".exe")
            if os.path.exists(built):
                stripped = os.path.join(scratch, program + ".exe")
                subprocess.run(["i686-w64-mingw32-strip", "-o", stripped, built], check=True)
                m.exe_sizes[program] = os.path.getsize(stripped)
        if "zerudud" in m.exe_sizes:
            m.imports = dll_imports(output_of(["i686-w64-mingw32-objdump", "-p",
                                               os.path.join(scratch, "zerudud.exe")]))
    return m


# ---- step 3: the rows, and the table ------------------------------------------------------

@dataclass
class Row:
    ident: str
    figure: str
    measured: str
    reference: str
    ratio: Optional[float]  # None: not measured (n/a)
    goal: Optional[float] = None  # the ratio must be at most this; None: for information


def human_size(size: int) -> str:
    for unit, name in ((GIB, "GiB"), (MIB, "MiB"), (KIB, "KiB")):
        if size >= unit:
            return "%g %s" % (size / unit, name)
    return "%d B" % size


def ms(seconds: float) -> str:
    return "%.3f ms" % (seconds * 1000)


def secs(seconds: float, size: int) -> str:
    return "%.3f s %5.2f GiB/s" % (seconds, size / seconds / GIB)


def per_mib(seconds: float, size: int) -> str:
    return "%.3f ms/MiB" % (seconds * 1000 / (size / MIB))


def rows(mode: Mode, staged: Staged, m: Measured) -> List[Row]:
    big = human_size(mode.big)
    big_bytes = os.path.getsize(staged.big_notag)
    read_bytes = os.path.getsize(staged.read_project)
    ir = m.ir
    launch = m.launch
    true_ms = f"/bin/true {ms(launch['true'])}"
    out = [
        Row("1", "launch, instructions (callgrind)", f"{ir['zerudud']} Ir",
            f"empty static-PIE {ir['empty']} Ir", ir["zerudud"] / ir["empty"], 1.10),
        Row("1b", "the same against /bin/true", f"{ir['zerudud']} Ir",
            f"/bin/true {ir['true']} Ir", ir["zerudud"] / ir["true"], 1.0),
        Row("1c", "4 KiB project without a tag, instructions", f"{ir['4k']} Ir",
            f"bytewise scan {BYTEWISE_SCAN_4KIB_IR} Ir", ir["4k"] / BYTEWISE_SCAN_4KIB_IR, 1.0),
        Row("2", "launch, wall time median (hyperfine)", ms(launch["zerudud"]), true_ms,
            launch["zerudud"] / launch["true"]),
        Row("2b", "the same, no tag, so no tool started", ms(launch["zerudud-notag"]), true_ms,
            launch["zerudud-notag"] / launch["true"]),
        Row("2c", "the same, a tiny static tool started", ms(launch["zerudud-tiny"]), true_ms,
            launch["zerudud-tiny"] / launch["true"]),
        Row("2d", "launch, processor time (user+system)", ms(launch["cpu zerudud"]),
            f"/bin/true {ms(launch['cpu true'])}", launch["cpu zerudud"] / launch["cpu true"],
            1.5),
    ]
    for ident, key, label, goal in (("3a", "notag", f"scan {big}, no tag", 1.0),
                                    ("3b", "tagged", f"scan {big}, tag on last line", 1.0),
                                    ("3c", "plain", f"scan {big}, no tag, no '<' in lines", None)):
        t_zerudud, t_grep = m.scans[key]
        out.append(Row(ident, label, secs(t_zerudud, big_bytes), f"grep {secs(t_grep, big_bytes)}",
                       t_zerudud / t_grep, goal))
    read = human_size(mode.read_project)
    # The ratios of rows 3d and 3e are medians of paired runs, not ratios of the medians shown.
    out.append(Row("3d", f"scan {read}, no tag, against reading it", secs(m.read["zerudud"],
                   read_bytes), f"64 KiB reads {secs(m.read['read'], read_bytes)}",
                   m.read_ratios["read"], 1.3))
    out.append(Row("3e", "the same against cat", secs(m.read["zerudud"], read_bytes),
                   f"cat {secs(m.read['cat'], read_bytes)}", m.read_ratios["cat"], 1.3))

    (rss_small, faults_small), (rss_big, faults_big) = m.memory["small"], m.memory["big"]
    extra_pages = faults_big - faults_small
    extra_kib = extra_pages * os.sysconf("SC_PAGESIZE") // KIB
    rss_limit = f"limit {RSS_LIMIT_KIB} KiB"
    extra_limit = f"limit {EXTRA_PAGES_LIMIT_KIB} KiB"
    out += [
        Row("4a", f"peak memory, {human_size(SMALL_PROJECT)} project", f"{rss_small} KiB",
            rss_limit, rss_small / RSS_LIMIT_KIB, 1.0),
        Row("4b", f"peak memory, {big} project", f"{rss_big} KiB", rss_limit,
            rss_big / RSS_LIMIT_KIB, 1.0),
        Row("4c", f"peak memory, {big} minus {human_size(SMALL_PROJECT)}",
            f"{extra_kib} KiB ({extra_pages} pages more)", extra_limit,
            abs(extra_kib) / EXTRA_PAGES_LIMIT_KIB, 1.0),
        Row("4d", "peak memory, the same by maximum RSS", f"{rss_big - rss_small} KiB",
            extra_limit, abs(rss_big - rss_small) / EXTRA_PAGES_LIMIT_KIB),
    ]

    for ident, program, label in (("5a", "zerudud", "Windows i686 exe, stripped size"),
                                  ("5c", "zerudud-check", "zerudud-check.exe, stripped size")):
        size = m.exe_sizes.get(program)
        limit = EXE_LIMIT_BYTES[program]
        out.append(Row(ident, label, f"{size} B" if size else "n/a", f"limit {limit} B",
                       size / limit if size else None, 1.0))
        if ident == "5a":
            out.append(Row("5b", "Windows i686 exe, imports",
                           ", ".join(f"{dll} {len(names)}" for dll, names in m.imports) or "n/a",
                           "see below", None))

    for number, (size, t_zerudud, t_cat, rss) in enumerate(m.series):
        out.append(Row(f"6{'abcdefgh'[number]}", f"scan {human_size(size)}, no tag, per MiB; RSS",
                       f"{per_mib(t_zerudud, size)}, {rss} KiB", f"cat {per_mib(t_cat, size)}",
                       t_zerudud / t_cat))
    return out


def render(smoke: bool, row_list: Sequence[Row]) -> List[str]:
    """Prints the table; returns the rows whose goal was missed (none in a smoke run). A verdict
    compares the ratio as printed."""
    line = "%-3s %-43s %-30s %-30s %6s %7s  %s"
    print(line % ("#", "figure", "zerudud", "reference", "ratio", "goal", ""))
    missed = []
    for row in row_list:
        shown = "n/a" if row.ratio is None else "%.2f" % row.ratio
        goal = "-" if row.goal is None else f"<= {row.goal:.2f}"
        if row.ratio is None:
            verdict = "n/a" if row.measured == "n/a" else "info"
        elif row.goal is None:
            verdict = "info"
        elif smoke:
            verdict = "smoke"
        elif float(shown) <= row.goal:
            verdict = "met"
        else:
            verdict = "MISSED"
            missed.append(row.ident)
        print(line % (row.ident, row.figure, row.measured, row.reference, shown, goal, verdict))
    return missed


# ---- the run ------------------------------------------------------------------------------

def print_header(mode: Mode, release_dir: str, staged: Staged) -> None:
    launcher_binary = os.path.join(release_dir, "zerudud")
    cpu_model = ""
    with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("model name"):
                cpu_model = line.split(":", 1)[1].strip()
                break
    grep_version = output_of(["grep", "--version"]).splitlines()[0]
    print()
    print(f"zerudud benchmark, {mode.name} run, "
          f"{datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}")
    print(f"machine: {len(os.sched_getaffinity(0))} cores ({cpu_model}), "
          f"Linux {os.uname().release}, LC_ALL=C, load {os.getloadavg()[0]:.2f}")
    print(f"tools:   {output_of(['hyperfine', '--version']).strip()}, "
          f"{output_of(['valgrind', '--version']).strip()}, {grep_version}")
    print(f"release: {os.path.getsize(launcher_binary)} bytes, {elf_linkage(launcher_binary)}; "
          f"compile: {compile_flags(release_dir, '/src/launcher/scan.cpp')}; "
          f"link: {link_flags(release_dir, 'zerudud')}")
    print(f"runs:    launch {mode.launch_rounds} round(s) of {' '.join(mode.launch_runs)}, "
          f"scans {' '.join(mode.scan_runs)}, memory the largest of {mode.rss_runs}")
    print(f"files:   large projects {os.path.getsize(staged.big_notag)} bytes of "
          f"{LINE_BYTES}-character lines, XML-like with "
          f"{staged.xml_block.count(b'<') / BLOCK_LINES:.1f} '<' a line; "
          f"small {os.path.getsize(staged.small_tagged)} bytes")
    print()


def print_notes(mode: Mode, m: Measured, missed: Sequence[str], windows_dir: Optional[str],
                windows_note: str) -> None:
    print()
    print("1:  the launcher's own process; 1c counts the whole run for a 4 KiB project that it "
          "reads\n    through, against the same run when the scan still searched for each '<' "
          "on its own.")
    print("2:  the launcher sleeps while the tool's process is made and then has to get a "
          "processor\n    back; with no idle core that can take a scheduler slice (2b never "
          "sleeps, 2d is CPU time).")
    print("4c: the extra pages the large project made the launcher touch, by minor page faults "
          f"(median\n    of {mode.rss_runs}); the maximum RSS (4a, 4b, 4d) lags by up to 128 KiB "
          "per CPU (per-CPU batches).")
    print("6:  each size's wall time (hyperfine median) divided by its MiB, against cat's; "
          "the peak RSS the\n    largest of the runs.")
    if "zerudud" not in m.exe_sizes:
        print(f"5: n/a: {windows_note or 'no zerudud.exe in ' + str(windows_dir)}")
    elif "zerudud-check" not in m.exe_sizes:
        print(f"5c: n/a: no zerudud-check.exe in {windows_dir}")
    if m.imports:
        print()
        print("imports of the stripped zerudud.exe:")
        for dll, names in m.imports:
            pieces = fold("  " + dll + ":" + "".join(" " + name for name in names), 100)
            print(pieces[0])
            for piece in pieces[1:]:
                print(("      " if piece[:1] not in ("", " ") else "") + piece)
    # What stands between a missed instruction count and its goal: where they go.
    if "1" in missed or "1b" in missed:
        print()
        print("launch instructions by function (callgrind_annotate, own cost):")
        annotated = subprocess.run(
            ["callgrind_annotate", "--inclusive=no", m.launcher_callgrind],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        rules, shown = 0, []
        for line in annotated.splitlines():
            if line and set(line) == {"-"}:
                rules += 1
            if rules >= 3 and line.split():
                shown.append(line)
        print("\n".join(shown[:20]))


def run(mode: Mode, release_dir: str, windows_dir: Optional[str], windows_note: str,
        scratch: str) -> int:
    staged = stage(mode, os.path.join(release_dir, "zerudud"), scratch)
    measured = measure(mode, staged, windows_dir, scratch)
    print_header(mode, release_dir, staged)
    missed = render(mode.name == "smoke", rows(mode, staged, measured))
    print_notes(mode, measured, missed, windows_dir, windows_note)
    sys.stdout.flush()
    if missed:
        note(f"missed the goal of row {', '.join(missed)}")
        return 1
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true", help="1 MiB projects and one run of each")
    parser.add_argument("--release-dir", required=True,
                        help="the release build folder, with zerudud, compile_commands.json "
                        "the build.ninja that CMake wrote")
    windows = parser.add_mutually_exclusive_group(required=True)
    windows.add_argument("--windows-dir",
                         help="the mingw-i686 build folder, with zerudud.exe and zerudud-check.exe")
    windows.add_argument("--windows-note", help="why there are no Windows executables")
    args = parser.parse_args()

    os.environ["LC_ALL"] = "C"
    mode = MODES["smoke" if args.smoke else "full"]
    # A termination ends the run the way an interrupt does, so that the scratch folder goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    scratch = tempfile.mkdtemp(prefix="zerudud-bench.", dir=os.environ.get("TMPDIR") or "/tmp")
    try:
        return run(mode, os.path.abspath(args.release_dir),
                   os.path.abspath(args.windows_dir) if args.windows_dir else None,
                   args.windows_note or "", scratch)
    except BenchError as error:
        sys.stdout.flush()
        note(str(error))
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
