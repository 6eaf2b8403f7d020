#!/usr/bin/python3
"""Stands in for a terminal emulator, as `xterm -e COMMAND [ARGUMENT...]`.

GLib starts a desktop entry with Terminal=true through the first terminal emulator it finds,
xterm among them. This one runs the command on a terminal of its own, shows it nothing, and once
the command ended writes a file `terminal` beside itself: what the terminal showed (line ends
as LF), then "waiting: yes" when the command was still running half a second after it asked for
a key ("Press a key to close."), else "waiting: no", then "status: N" for the command's status
after one key was typed (-9: it was still running, and killed).
"""
import os
import pty
import select
import sys
import time

command = sys.argv[sys.argv.index("-e") + 1:]
pid, terminal = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

shown = b""


def read_for(seconds, until=None):
    """Reads what the command shows, for the seconds given or until `until` was shown."""
    global shown
    end = time.monotonic() + seconds
    while (until is None or until not in shown) and time.monotonic() < end:
        if select.select([terminal], [], [], 0.1)[0]:
            try:
                shown += os.read(terminal, 4096)
            except OSError:  # the command ended and closed the terminal
                return


read_for(10, b"Press a key to close.")
read_for(0.5)
ended, wait_status = os.waitpid(pid, os.WNOHANG)
waiting = ended == 0
if waiting:
    os.write(terminal, b"x")
    read_for(1)
    ended, wait_status = os.waitpid(pid, os.WNOHANG)
    if ended == 0:  # one key did not end it: it is ended here, with status -9
        os.kill(pid, 9)
        ended, wait_status = os.waitpid(pid, 0)
status = os.waitstatus_to_exitcode(wait_status)
result = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "terminal")
with open(result + ".part", "wb") as out:
    out.write(shown.replace(b"\r\n", b"\n"))
    out.write(b"waiting: %s\nstatus: %d\n" % (b"yes" if waiting else b"no", status))
os.rename(result + ".part", result)
