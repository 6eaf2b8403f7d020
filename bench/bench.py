#!/usr/bin/env python3
"""Measures the built zerudud launcher and prints one table of figures, each a ratio against a
reference measured in the same run:

  1  launch cost in instructions (callgrind, the launcher's own process) against /bin/true
  2  launch wall time (hyperfine, median) against /bin/true; also with no tool started, and
     with a tiny static tool started (the started tool competes for the processors: on a
     machine without an idle core the launcher waits while it runs), and processor time
  3  scan time of a large project without a tag, and with the tag on its last line, against
     grep -F -c '<cpu>' on the same warm file; also a variant whose lines hold no '<'
  4  peak resident memory (/usr/bin/time) for a 1 KiB and a large project
  5  size and imports of the stripped 32-bit Windows executables

bench/run builds the programs, then runs this with their build folders. A full run fails (status
1) when a figure misses its target; a smoke run only shows that every step still works, so its
rows with a target say "smoke" instead of a verdict. The generated files live in a fresh folder
under $TMPDIR (or /tmp), removed at the end. Only Python's standard library is used.
"""

import argparse
import datetime
import glob
import json
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from typing import Callable, Dict, List, Optional, Sequence, Tuple

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

LINE_BYTES = 80  # every line of a generated project: 79 characters and a line feed
BLOCK_LINES = 13107  # the generated text repeats after this many lines (just under 1 MiB)
SMALL_PROJECT = 1 * KIB
TAG_LINE = "    <device><cpu>PEXO</cpu><core>0</core></device>".ljust(LINE_BYTES - 1)

RSS_LIMIT_KIB = 2048
EXTRA_PAGES_LIMIT_KIB = 64
EXE_LIMIT_BYTES = 65536


@dataclass(frozen=True)
class Mode:
    name: str
    big: int  # bytes of each large project, before rounding down to whole lines
    launch_runs: Tuple[str, ...]
    launch_rounds: int
    scan_runs: Tuple[str, ...]
    rss_runs: int


MODES = {
    "full": Mode("full", GIB, launch_runs=("--warmup", "20", "--runs", "300"), launch_rounds=5,
                 scan_runs=("--warmup", "2", "--runs", "10"), rss_runs=9),
    "smoke": Mode("smoke", MIB, launch_runs=("--warmup", "0", "--runs", "1"), launch_rounds=1,
                  scan_runs=("--warmup", "0", "--runs", "1"), rss_runs=1),
}


class BenchError(Exception):
    """A step that did not do what it must; the run stops with status 1."""


def note(message: str) -> None:
    print(f"bench: {message}", file=sys.stderr, flush=True)


def output_of(argv: Sequence[str]) -> str:
    return subprocess.run(argv, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout


# ---- build facts --------------------------------------------------------------------------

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
    flags = []
    words = iter(words[1:])
    for word in words:
        if word in ("-o", "-c", "-I", "-isystem", "-iquote"):
            next(words, None)
        elif not word.startswith("-I"):
            flags.append(word)
    return " ".join(shlex.quote(flag) if " " in flag else flag for flag in flags)


def link_flags(build_dir: str, target: str) -> str:
    """The flags of a target's link step, from the reply to the CMake file API query that
    bench/run places in the build folder before it configures."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        return "(unknown: no CMake file API reply)"
    with open(indexes[-1], encoding="utf-8") as f:
        codemodel_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, codemodel_file), encoding="utf-8") as f:
        configuration = json.load(f)["configurations"][0]
    for entry in configuration["targets"]:
        if entry["name"] == target:
            with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
                fragments = json.load(f).get("link", {}).get("commandFragments", [])
            flags = [item["fragment"].strip() for item in fragments if item.get("role") == "flags"]
            return " ".join(flag for flag in flags if flag) or "(none)"
    return f"(unknown: no target {target})"


def elf_linkage(path: str) -> str:
    """How an ELF executable is linked, in the words of file(1)."""
    with open(path, "rb") as f:
        data = f.read(64 * KIB)
    if data[:4] != b"\x7fELF" or data[4] not in (1, 2) or data[5] not in (1, 2):
        return "unknown linkage"
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    e_type = struct.unpack_from(order + "H", data, 16)[0]
    if wide:
        phoff, = struct.unpack_from(order + "Q", data, 32)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
    else:
        phoff, = struct.unpack_from(order + "I", data, 28)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
    pt_interp = 3
    for index in range(phnum):
        offset = phoff + index * phentsize
        if offset + 4 > len(data):
            return "unknown linkage"
        if struct.unpack_from(order + "I", data, offset)[0] == pt_interp:
            return "dynamically linked"
    et_exec, et_dyn = 2, 3
    kinds = {et_exec: "statically linked", et_dyn: "static-pie linked"}
    return kinds.get(e_type, "unknown linkage")


# ---- projects -----------------------------------------------------------------------------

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


# ---- measurements -------------------------------------------------------------------------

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


def warm(path: str) -> None:
    """Reads a file into the page cache; nothing is dropped from it afterwards."""
    buffer = bytearray(MIB)
    with open(path, "rb", buffering=0) as f:
        while f.readinto(buffer):
            pass


def memory_use(launcher: str, project: str, runs: int, scratch: str) -> Tuple[int, int]:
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
        if done.returncode != 0:
            raise BenchError(f"{launcher} {project} failed under /usr/bin/time")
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


# ---- table --------------------------------------------------------------------------------

def human_size(size: int) -> str:
    for unit, name in ((GIB, "GiB"), (MIB, "MiB"), (KIB, "KiB")):
        if size >= unit:
            return "%g %s" % (size / unit, name)
    return "%d B" % size


def ms(seconds: float) -> str:
    return "%.3f ms" % (seconds * 1000)


def secs(seconds: float, size: int) -> str:
    return "%.3f s %5.2f GiB/s" % (seconds, size / seconds / GIB)


def ratio(a: float, b: float) -> str:
    return "%.2f" % (a / b)


class Table:
    """The rows, and which targets were missed. A verdict compares the ratio as printed."""

    def __init__(self, smoke: bool):
        self.smoke = smoke
        self.missed: List[str] = []

    @staticmethod
    def line(*columns: str) -> None:
        print("%-3s %-40s %-30s %-30s %6s %7s  %s" % columns)

    def row(self, ident: str, figure: str, measured: str, reference: str, shown_ratio: str,
            limit: float) -> None:
        if self.smoke:
            verdict = "smoke"
        elif float(shown_ratio) <= limit:
            verdict = "met"
        else:
            verdict = "MISSED"
            self.missed.append(ident)
        self.line(ident, figure, measured, reference, shown_ratio, f"<= {limit:.1f}", verdict)

    def info(self, ident: str, figure: str, measured: str, reference: str,
             shown_ratio: str) -> None:
        self.line(ident, figure, measured, reference, shown_ratio, "-", "info")

    def absent(self, ident: str, figure: str, reference: str, target: str) -> None:
        self.line(ident, figure, "n/a", reference, "n/a", target, "n/a")


# ---- the run ------------------------------------------------------------------------------

def run(mode: Mode, release_dir: str, windows_dir: Optional[str], windows_note: str,
        scratch: str) -> int:
    smoke = mode.name == "smoke"
    launcher_binary = os.path.join(release_dir, "zerudud")

    # Three large projects are kept at once.
    need_kib = 3 * mode.big // KIB + 64 * 1024
    stat = os.statvfs(scratch)
    free_kib = stat.f_bavail * stat.f_frsize // KIB
    if free_kib < need_kib:
        raise BenchError(f"{scratch} has {free_kib // 1024} MiB free, the projects need "
                         f"{need_kib // 1024} MiB (set TMPDIR)")

    # The launcher with its settings beside it: every family starts /bin/true.
    stage = os.path.join(scratch, "launcher")
    os.mkdir(stage)
    launcher = os.path.join(stage, "zerudud")
    shutil.copy2(launcher_binary, launcher)
    with open(os.path.join(stage, "ZERUDUD.ini"), "w", encoding="ascii") as f:
        f.write("ZUD_OVOD_TOLV = /bin/true\nZUD_OVOD_MUK = /bin/true\nZUD_OVOD_PEXO = /bin/true\n")

    # The same launcher set up to start a tiny statically linked tool instead, which has next to
    # nothing to do once started, so that less of the tool's own start-up competes with the
    # launcher for the processors.
    tiny_stage = os.path.join(scratch, "launcher-tiny")
    os.mkdir(tiny_stage)
    tiny_launcher = os.path.join(tiny_stage, "zerudud")
    shutil.copy2(launcher_binary, tiny_launcher)
    tiny_tool = os.path.join(tiny_stage, "tiny-tool")
    if subprocess.run(["g++", "-O2", "-static", "-x", "c++", "-", "-o", tiny_tool],
                      input=b"int main() { return 0; }\n").returncode != 0:
        raise BenchError("cannot build the tiny tool")
    with open(os.path.join(tiny_stage, "ZERUDUD.ini"), "w", encoding="ascii") as f:
        f.write("".join(f"ZUD_OVOD_{family} = {tiny_tool}\n" for family in ("TOLV", "MUK", "PEXO")))

    # A small project for the launch rows: an XML header, a few lines and the tag; and the same
    # without the tag, which the launcher reads through and then starts nothing.
    launch_project = os.path.join(stage, "launch.xml")
    launch_notag = os.path.join(stage, "launch-notag.xml")
    write_launch_project(launch_project, TAG_LINE)
    write_launch_project(launch_notag, "    <device><core>0</core></device>")

    note(f"writing the projects under {scratch}")
    xml_block = register_text(BLOCK_LINES, plain=False)
    plain_block = register_text(BLOCK_LINES, plain=True)
    scan_notag = os.path.join(stage, "notag.xml")
    scan_tagged = os.path.join(stage, "tagged.xml")
    scan_plain = os.path.join(stage, "plain.txt")
    small_tagged = os.path.join(stage, "small.xml")
    write_project(scan_notag, mode.big, xml_block, with_tag=False)
    write_project(scan_tagged, mode.big, xml_block, with_tag=True)
    write_project(scan_plain, mode.big, plain_block, with_tag=False)
    write_project(small_tagged, SMALL_PROJECT, xml_block, with_tag=True)

    grep = ["grep", "-F", "-c", "<cpu>"]
    for want, argv in ((0, [launcher, launch_project]), (1, [launcher, launch_notag]),
                       (0, [tiny_launcher, launch_project]), (0, [launcher, small_tagged]),
                       (1, [launcher, scan_notag]), (0, [launcher, scan_tagged]),
                       (1, [launcher, scan_plain]), (0, ["/bin/true"])):
        expect_status(want, argv)
    for want, project in ((1, scan_notag), (0, scan_tagged), (1, scan_plain)):
        expect_status(want, grep + [project], stderr_allowed=True)

    note("counting instructions")
    ir_launcher, launcher_callgrind = instructions(os.path.join(scratch, "callgrind.zerudud"),
                                                   [launcher, launch_project])
    ir_true, _ = instructions(os.path.join(scratch, "callgrind.true"), ["/bin/true"])

    # The launch is timed in rounds that take the commands in turn, the order reversed every
    # other round, so that a load coming and going on the machine falls on all of them alike;
    # each figure is the median of its round medians.
    note("timing the launch")
    launch_commands: List[Command] = [
        ("zerudud", [launcher, launch_project]),
        ("true", ["/bin/true"]),
        ("zerudud-notag", [launcher, launch_notag]),
        ("zerudud-tiny", [tiny_launcher, launch_project]),
    ]
    rounds = []
    for number in range(mode.launch_rounds):
        order = launch_commands if number % 2 == 0 else launch_commands[::-1]
        json_file = os.path.join(scratch, f"launch.{number}.json")
        rounds.append(timed(json_file, mode.launch_runs, order))

    def over_rounds(figure: Callable[[dict], float], name: str) -> float:
        return lower_median([figure(results[name]) for results in rounds])

    t_launch = over_rounds(wall_median, "zerudud")
    t_true = over_rounds(wall_median, "true")
    t_notag = over_rounds(wall_median, "zerudud-notag")
    t_tiny = over_rounds(wall_median, "zerudud-tiny")
    cpu_launch = over_rounds(processor_time, "zerudud")
    cpu_true = over_rounds(processor_time, "true")

    note("timing the scans")
    scans = {}
    for key, project in (("notag", scan_notag), ("tagged", scan_tagged), ("plain", scan_plain)):
        warm(project)
        results = timed(os.path.join(scratch, f"scan-{key}.json"), mode.scan_runs,
                        [("zerudud", [launcher, project]), ("grep", grep + [project])])
        scans[key] = (wall_median(results["zerudud"]), wall_median(results["grep"]))

    note("measuring peak memory")
    rss_small, faults_small = memory_use(launcher, small_tagged, mode.rss_runs, scratch)
    rss_big, faults_big = memory_use(launcher, scan_tagged, mode.rss_runs, scratch)
    page_kib = os.sysconf("SC_PAGESIZE") // KIB

    # The stripped Windows executables, and what the launcher imports.
    exe_sizes: Dict[str, int] = {}
    imports: List[Tuple[str, List[str]]] = []
    if windows_dir:
        for program in ("zerudud", "zerudud-check"):
            built = os.path.join(windows_dir, program + ".exe")
            if os.path.exists(built):
                stripped = os.path.join(scratch, program + ".exe")
                subprocess.run(["i686-w64-mingw32-strip", "-o", stripped, built], check=True)
                exe_sizes[program] = os.path.getsize(stripped)
        if "zerudud" in exe_sizes:
            imports = dll_imports(output_of(["i686-w64-mingw32-objdump", "-p",
                                             os.path.join(scratch, "zerudud.exe")]))

    # ---- the table ----
    big_label = human_size(mode.big)
    big_bytes = os.path.getsize(scan_notag)
    small_bytes = os.path.getsize(small_tagged)
    cpu_model = ""
    with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("model name"):
                cpu_model = line.split(":", 1)[1].strip()
                break
    grep_version = output_of(["grep", "--version"]).splitlines()[0]
    launch_runs = " ".join(mode.launch_runs)
    scan_runs = " ".join(mode.scan_runs)

    print()
    print(f"zerudud benchmark, {mode.name} run, "
          f"{datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}")
    print(f"machine: {len(os.sched_getaffinity(0))} cores ({cpu_model}), "
          f"Linux {os.uname().release}, LC_ALL=C")
    print(f"tools:   {output_of(['hyperfine', '--version']).strip()}, "
          f"{output_of(['valgrind', '--version']).strip()}, {grep_version}")
    print(f"release: {os.path.getsize(launcher_binary)} bytes, {elf_linkage(launcher_binary)}; "
          f"compile: {compile_flags(release_dir, '/src/launcher/scan.cpp')}; "
          f"link: {link_flags(release_dir, 'zerudud')}")
    print(f"runs:    launch {mode.launch_rounds} round(s) of {launch_runs}, scans {scan_runs}, "
          f"memory the largest of {mode.rss_runs}")
    print(f"files:   large projects {big_bytes} bytes of {LINE_BYTES}-character lines, "
          f"XML-like with {xml_block.count(b'<') / BLOCK_LINES:.1f} '<' a line; "
          f"small {small_bytes} bytes")
    print()

    table = Table(smoke)
    table.line("#", "figure", "zerudud", "reference", "ratio", "target", "")
    table.row("1", "launch, instructions (callgrind)", f"{ir_launcher} Ir",
              f"/bin/true {ir_true} Ir", ratio(ir_launcher, ir_true), 1.0)
    table.row("2", "launch, wall time median (hyperfine)", ms(t_launch), f"/bin/true {ms(t_true)}",
              ratio(t_launch, t_true), 1.5)
    table.info("2b", "the same, no tag, so no tool started", ms(t_notag), f"/bin/true {ms(t_true)}",
               ratio(t_notag, t_true))
    table.info("2c", "the same, a tiny static tool started", ms(t_tiny), f"/bin/true {ms(t_true)}",
               ratio(t_tiny, t_true))
    table.info("2d", "launch, processor time (user+system)", ms(cpu_launch),
               f"/bin/true {ms(cpu_true)}", ratio(cpu_launch, cpu_true))
    scan_rows = (("3a", "notag", f"scan {big_label}, no tag", 1.0),
                 ("3b", "tagged", f"scan {big_label}, tag on last line", 1.0),
                 ("3c", "plain", f"scan {big_label}, no tag, no '<' in lines", None))
    for ident, key, label, limit in scan_rows:
        t_zerudud, t_grep = scans[key]
        cells = (ident, label, secs(t_zerudud, big_bytes), f"grep {secs(t_grep, big_bytes)}",
                 ratio(t_zerudud, t_grep))
        if limit is None:
            table.info(*cells)
        else:
            table.row(*cells, limit)
    extra_pages = faults_big - faults_small
    extra_kib = extra_pages * page_kib
    rss_diff = rss_big - rss_small
    table.row("4a", f"peak memory, {human_size(SMALL_PROJECT)} project", f"{rss_small} KiB",
              f"limit {RSS_LIMIT_KIB} KiB", ratio(rss_small, RSS_LIMIT_KIB), 1.0)
    table.row("4b", f"peak memory, {big_label} project", f"{rss_big} KiB",
              f"limit {RSS_LIMIT_KIB} KiB", ratio(rss_big, RSS_LIMIT_KIB), 1.0)
    table.row("4c", f"peak memory, {big_label} minus {human_size(SMALL_PROJECT)}",
              f"{extra_kib} KiB ({extra_pages} pages more)", f"limit {EXTRA_PAGES_LIMIT_KIB} KiB",
              ratio(abs(extra_kib), EXTRA_PAGES_LIMIT_KIB), 1.0)
    table.info("4d", "peak memory, the same by maximum RSS", f"{rss_diff} KiB",
               f"limit {EXTRA_PAGES_LIMIT_KIB} KiB", ratio(abs(rss_diff), EXTRA_PAGES_LIMIT_KIB))
    exe_limit = f"limit {EXE_LIMIT_BYTES} B"
    if "zerudud" in exe_sizes:
        table.row("5a", "Windows i686 exe, stripped size", f"{exe_sizes['zerudud']} B", exe_limit,
                  ratio(exe_sizes["zerudud"], EXE_LIMIT_BYTES), 1.0)
        table.info("5b", "Windows i686 exe, imports",
                   ", ".join(f"{dll} {len(names)}" for dll, names in imports), "see below", "-")
    else:
        table.absent("5a", "Windows i686 exe, stripped size", exe_limit, "<= 1.0")
        table.absent("5b", "Windows i686 exe, imports", "", "-")
    if "zerudud-check" in exe_sizes:
        table.row("5c", "zerudud-check.exe, stripped size", f"{exe_sizes['zerudud-check']} B",
                  exe_limit, ratio(exe_sizes["zerudud-check"], EXE_LIMIT_BYTES), 1.0)
    else:
        table.absent("5c", "zerudud-check.exe, stripped size", exe_limit, "<= 1.0")

    print()
    print("2:  the launcher sleeps while the tool's process is made and then has to get a "
          "processor\n    back; with no idle core that can take a scheduler slice (2b never "
          "sleeps, 2d is CPU time).")
    print("4c: the extra pages the large project made the launcher touch, by minor page faults "
          f"(median\n    of {mode.rss_runs}); the maximum RSS (4a, 4b, 4d) lags by up to 128 KiB "
          "per CPU (per-CPU batches).")
    if "zerudud" not in exe_sizes:
        print(f"5: n/a: {windows_note or 'no zerudud.exe in ' + str(windows_dir)}")
    elif "zerudud-check" not in exe_sizes:
        print(f"5c: n/a: no zerudud-check.exe in {windows_dir}")

    if imports:
        print()
        print("imports of the stripped zerudud.exe:")
        for dll, names in imports:
            pieces = fold("  " + dll + ":" + "".join(" " + name for name in names), 100)
            print(pieces[0])
            for piece in pieces[1:]:
                print(("      " if piece[:1] not in ("", " ") else "") + piece)

    # What stands between a missed instruction count and its target: where they go.
    if "1" in table.missed:
        print()
        print("launch instructions by function (callgrind_annotate, own cost):")
        annotated = subprocess.run(
            ["callgrind_annotate", "--inclusive=no", launcher_callgrind],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        rules, shown = 0, []
        for line in annotated.splitlines():
            if line and set(line) == {"-"}:
                rules += 1
            if rules >= 3 and line.split():
                shown.append(line)
        print("\n".join(shown[:20]))

    sys.stdout.flush()
    if table.missed:
        note(f"missed the target of row {', '.join(table.missed)}")
        return 1
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true", help="1 MiB projects and one run of each")
    parser.add_argument("--release-dir", required=True,
                        help="the release build folder, with zerudud, compile_commands.json "
                        "and a CMake file API reply")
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
