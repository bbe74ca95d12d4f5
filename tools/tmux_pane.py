"""A program in a private tmux pane (80x25, no status line), for the
measuring scripts under tools/: keys sent through one control-mode client,
the screen read back, the process's CPU time from the scheduler."""
import os
import subprocess
import sys
import time


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


class Pane:
    """A private tmux server with one 80x25 pane and a control-mode client
    through which keys are sent without starting a process per key."""

    def __init__(self, workdir, command, env):
        self.sock = f"pw-kv-{os.getpid()}-{time.monotonic_ns() % 100000}"
        conf = os.path.join(workdir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g remain-on-exit off\nset -g history-limit 0\n")
        self.tmux(["-f", conf, "new-session", "-d", "-x", "80", "-y", "25", "-s", "kv", "-c", workdir,
                   "env " + " ".join(f"{k}={v}" for k, v in env.items()) + " " + command])
        self.pid = int(self.tmux(["display", "-p", "-t", "kv:0.0", "#{pane_pid}"]).strip())
        self.control = subprocess.Popen(["tmux", "-L", self.sock, "-C", "attach", "-t", "kv"],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, text=True)

    def tmux(self, args):
        return subprocess.run(["tmux", "-L", self.sock] + args, check=True, capture_output=True,
                              text=True).stdout

    def send(self, command):
        self.control.stdin.write(command + "\n")
        self.control.stdin.flush()

    def keys(self, *names):
        self.tmux(["send-keys", "-t", "kv:0.0"] + list(names))

    def screen(self):
        return self.tmux(["capture-pane", "-p", "-t", "kv:0.0"])

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text in self.screen():
                return
            time.sleep(0.05)
        sys.exit(f"{os.path.basename(sys.argv[0])}: the screen never showed {text!r}:\n{self.screen()}")

    def wait_idle(self, quiet=0.5):
        last, since = cpu_ns(self.pid), time.monotonic()
        while time.monotonic() - since < quiet:
            time.sleep(0.05)
            now = cpu_ns(self.pid)
            if now != last:
                last, since = now, time.monotonic()

    def type_bulk(self, text, chunk=1000):
        for i in range(0, len(text), chunk):
            self.send("send-keys -t kv:0.0 -l '" + text[i:i + chunk] + "'")

    def type_one_by_one(self, text, pause=0.001):
        for ch in text:
            self.send("send-keys -t kv:0.0 -l '" + ch + "'")
            time.sleep(pause)

    def type_keys(self, names, one_by_one, chunk=500, pause=0.001):
        """tmux key names ("x", "BSpace"), in writes of `chunk` or one at a
        time with a pause after each."""
        step = 1 if one_by_one else chunk
        for i in range(0, len(names), step):
            self.send("send-keys -t kv:0.0 " + " ".join(names[i:i + step]))
            if one_by_one:
                time.sleep(pause)

    def close(self):
        try:
            self.control.stdin.close()
        except OSError:
            pass
        subprocess.run(["tmux", "-L", self.sock, "kill-server"], capture_output=True)
        self.control.wait()
        # The program may still write (a rescue file on the hangup) for a
        # moment: its directory is removed only once it has ended.
        deadline = time.monotonic() + 5
        while os.path.exists(f"/proc/{self.pid}") and time.monotonic() < deadline:
            time.sleep(0.02)
