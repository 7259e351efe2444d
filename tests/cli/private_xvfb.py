"""A private Xvfb for the tests of the game's window: a display of its own, on a number Xvfb picks
itself, and the environment that sends the game there with no sound and no session bus.
Exits with status 77 (a skip) when Xvfb is not installed."""
import os
import shutil
import subprocess
import sys


def start(screen="1280x800x24"):
    """The running Xvfb and the environment for the game."""
    if not shutil.which("Xvfb"):
        print("skipped: Xvfb is not installed (scripts/install-deps.sh installs it)")
        sys.exit(77)
    # Xvfb writes the number of the display it found free down the pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    env = dict(os.environ, DISPLAY=":" + number, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("WAYLAND_DISPLAY", None)
    return xvfb, env
